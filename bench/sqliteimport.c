/* The reference for the history import: the rows of a CSV file
 * ("parameter_id,time,value" per line) stored into table data of a new
 * database through the SQLite C library, with one prepared insert and one
 * transaction, as a program written straight on the library would.
 *
 *     sqliteimport DATABASE CSV
 */
#include <sqlite3.h>

#include <stdio.h>
#include <stdlib.h>

static int fail(sqlite3 *db, const char *what)
{
    fprintf(stderr, "sqliteimport: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    sqlite3_close(db);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fputs("usage: sqliteimport DATABASE CSV\n", stderr);
        return 2;
    }
    FILE *in = fopen(argv[2], "r");
    if (!in) {
        perror(argv[2]);
        return 1;
    }
    sqlite3 *db = NULL;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK)
        return fail(db, "open");
    if (sqlite3_exec(db,
                     "create table data(parameter_id int, time int, data float);"
                     "begin",
                     NULL, NULL, NULL) != SQLITE_OK)
        return fail(db, "schema");
    sqlite3_stmt *insert = NULL;
    if (sqlite3_prepare_v2(db, "insert into data values(?, ?, ?)", -1, &insert, NULL) != SQLITE_OK)
        return fail(db, "prepare");
    char line[128];
    while (fgets(line, sizeof line, in)) {
        char *p = line;
        const long parameter = strtol(p, &p, 10);
        const long long time = strtoll(p + 1, &p, 10);
        const double value = strtod(p + 1, NULL);
        sqlite3_bind_int(insert, 1, (int)parameter);
        sqlite3_bind_int64(insert, 2, time);
        sqlite3_bind_double(insert, 3, value);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return fail(db, "insert");
        sqlite3_reset(insert);
    }
    fclose(in);
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "commit", NULL, NULL, NULL) != SQLITE_OK)
        return fail(db, "commit");
    return sqlite3_close(db) == SQLITE_OK ? 0 : 1;
}
