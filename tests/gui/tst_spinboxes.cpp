/*
 * Checks two spin boxes that show and read integers in base 16 and base 2. Validation and
 * conversion are first called directly, through subclasses that make the protected overrides
 * public; the last test then sends real keystrokes, where the same validation decides which
 * characters get into the line edit. Throughout, a text is either readable as a non-negative int
 * or refused outright.
 */
#include "gui/binspinbox.h"
#include "gui/hexspinbox.h"

#include "tests/support/guitestmain.h"

#include <QLineEdit>
#include <QtTest>

// The base-16 and base-2 spin boxes: what they show, what they read, and
// what they let the user type.
class TestSpinBoxes : public QObject
{
    Q_OBJECT
private slots:
    void validate_data();
    void validate();
    void texts();
    void typing();
};

namespace {

// The protected overrides, reached through the public spin box interface.
struct Hex : HexSpinBox
{
    using HexSpinBox::textFromValue;
    using HexSpinBox::validate;
    using HexSpinBox::valueFromText;
};
struct Bin : BinSpinBox
{
    using BinSpinBox::textFromValue;
    using BinSpinBox::validate;
    using BinSpinBox::valueFromText;
};

} // namespace

// Each refused text also expects the value 0, so conversion must not return a partly read number
// such as 2 for "102".
void TestSpinBoxes::validate_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    QTest::addColumn<int>("value");
    QTest::newRow("hex with prefix") << true << "0x1A" << true << 26;
    QTest::newRow("hex lower case") << true << "0x1a" << true << 26;
    QTest::newRow("hex without prefix") << true << "1a" << true << 26;
    QTest::newRow("hex largest int") << true << "0x7fffffff" << true << 2147483647;
    QTest::newRow("hex beyond int") << true << "0x80000000" << false << 0;
    // Cut to 32 bits this would read as 0, so it tests a different overflow than the row above,
    // which still fits an unsigned 32-bit number.
    QTest::newRow("hex beyond 32 bits") << true << "0x100000000" << false << 0;
    QTest::newRow("hex prefix alone") << true << "0x" << false << 0;
    QTest::newRow("hex empty") << true << "" << false << 0;
    QTest::newRow("hex not a digit") << true << "0xg" << false << 0;
    QTest::newRow("hex minus") << true << "-1" << false << 0;
    // Unicode counts this character as a decimal digit, so a general digit test would let it
    // through; only ASCII digits may pass.
    QTest::newRow("hex Arabic-Indic digit") << true << QString::fromUtf8("0x\u0663") << false << 0;
    QTest::newRow("hex fullwidth digit") << true << QString::fromUtf8("\uff11") << false << 0;
    QTest::newRow("bin digits") << false << "101" << true << 5;
    // 31 ones are 2^31 - 1, the largest int; the 32-digit number in the next row is 2^31, one too
    // many.
    QTest::newRow("bin 31 ones") << false << QString(31, '1') << true << 2147483647;
    QTest::newRow("bin 32 digits") << false << "1" + QString(31, '0') << false << 0;
    QTest::newRow("bin other digit") << false << "102" << false << 0;
    QTest::newRow("bin empty") << false << "" << false << 0;
    QTest::newRow("bin Arabic-Indic one") << false << QString::fromUtf8("1\u0661") << false << 0;
}

void TestSpinBoxes::validate()
{
    QFETCH(bool, hex);
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    Hex h;
    Bin b;
    int pos = text.size();
    // validate() takes its text by reference and may rewrite it, so it gets a copy and the
    // conversion below sees the original.
    QString t = text;
    const QValidator::State state = hex ? h.validate(t, pos) : b.validate(t, pos);
    // Unfinished texts such as "0x" are expected to be Invalid, not Intermediate. That is why the
    // last digit cannot be deleted while typing.
    QCOMPARE(state, acceptable ? QValidator::Acceptable : QValidator::Invalid);
    QTEST(hex ? h.valueFromText(text) : b.valueFromText(text), "value");
}

void TestSpinBoxes::texts()
{
    Hex h;
    // The range comes first because setValue() clamps to it.
    h.setRange(0, 1000);
    h.setValue(255);
    QCOMPARE(h.text(), QString("0xff"));
    // The digits come without "0x"; text() adds that as the box's prefix. A negative value is a
    // minus and the digits of its magnitude, not two's complement.
    QCOMPARE(h.textFromValue(26), QString("1a"));
    QCOMPARE(h.textFromValue(-26), QString("-1a"));
    Bin b;
    b.setValue(6);
    QCOMPARE(b.text(), QString("110"));
    QCOMPARE(b.textFromValue(5), QString("101"));
}

// Keystrokes that would make an unreadable text are refused; what is typed
// is read in the box's base.
void TestSpinBoxes::typing()
{
    HexSpinBox h;
    // With the range open up to the largest int, a refused digit below is due to the int limit and
    // not to a narrower maximum.
    h.setRange(0, 0x7fffffff);
    h.show();
    QLineEdit *edit = h.findChild<QLineEdit *>();
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClicks(&h, "0x1F");
    QTest::keyClick(&h, Qt::Key_Enter);
    QCOMPARE(h.value(), 31);
    QCOMPARE(h.text(), QString("0x1f"));
    // The last digit after the prefix cannot be deleted.
    edit->setCursorPosition(edit->text().size());
    QTest::keyClick(&h, Qt::Key_Backspace);
    QTest::keyClick(&h, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString("0x1"));
    // Digits that would pass the largest int are refused.
    QTest::keyClicks(&h, "2345678");
    QCOMPARE(edit->text(), QString("0x12345678"));
    // A ninth digit would make 0x123456789, beyond 0x7fffffff.
    QTest::keyClicks(&h, "9");
    QCOMPARE(edit->text(), QString("0x12345678"));
    QTest::keyClick(&h, Qt::Key_Enter);
    QCOMPARE(h.value(), 0x12345678);

    BinSpinBox b;
    b.setRange(0, 255);
    b.show();
    QLineEdit *bedit = b.findChild<QLineEdit *>();
    bedit->selectAll();
    // Only the "2" is dropped; the keys after it still arrive, leaving 101, which is 5.
    QTest::keyClicks(&b, "1021");
    QCOMPARE(bedit->text(), QString("101"));
    QTest::keyClick(&b, Qt::Key_Enter);
    QCOMPARE(b.value(), 5);
}

TERVANE_GUITEST_MAIN(TestSpinBoxes)
#include "tst_spinboxes.moc"
