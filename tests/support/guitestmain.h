#ifndef GUITESTMAIN_H
#define GUITESTMAIN_H

#include <QApplication>
#include <QTest>

// QTEST_MAIN for window tests on the offscreen platform: the application
// object lives until the process ends, as in the program, since Qt 5.15's
// offscreen platform does not free its screen when the object is destroyed
// and the leak checker would report that.
#define TERVANE_GUITEST_MAIN(TestClass)                                                        \
    int main(int argc, char **argv)                                                            \
    {                                                                                          \
        static QApplication *app = new QApplication(argc, argv);                               \
        app->setAttribute(Qt::AA_Use96Dpi, true);                                              \
        TestClass test;                                                                        \
        return QTest::qExec(&test, argc, argv);                                                \
    }

#endif
