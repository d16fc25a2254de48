/* The bare anchor of the register's import: the rows of application files inserted into a
 * register through the SQLite C API alone, with the statements the register needs, prepared
 * once, one transaction per file: the look-up of the file's SHA-256 (a file registered before
 * is passed over), the application row, its number from the engine, each list row.
 *
 * The rows come from a file the benchmark writes beforehand (what the import would insert for
 * each file, every value as the engine gets it); they are read into memory before the clock
 * starts, so the figure is the engine's work and the calls alone.
 *
 *   rpt_bench_bare_insert REGISTER ROWS
 * prints "seconds files rows" on standard output.
 *
 * ROWS, all numbers 32-bit little-endian:
 *   tables, then per table the length and text of its INSERT (table 0: the application; the
 *   SHA-256 look-up is the first statement, before the tables);
 *   files, then per file its rows, and per row: table, values, and per value a kind
 *   (0 null, 1 text, 2 bytes, 3 the new register number, 4 an integer of 8 bytes) with its
 *   length and bytes. */
#include <sqlite3.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kNull = 0, kText = 1, kBytes = 2, kNumber = 3, kInteger = 4 };

static const unsigned char* at;
static const unsigned char* end;

static void die(const char* why, sqlite3* db) {
    fprintf(stderr, "%s%s%s\n", why, db ? ": " : "", db ? sqlite3_errmsg(db) : "");
    exit(2);
}

static uint32_t u32(void) {
    if (end - at < 4) die("rows file cut short", NULL);
    uint32_t v = (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 |
                 (uint32_t)at[3] << 24;
    at += 4;
    return v;
}

static const unsigned char* take(uint32_t n) {
    if ((uint32_t)(end - at) < n) die("rows file cut short", NULL);
    const unsigned char* p = at;
    at += n;
    return p;
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void run(sqlite3* db, sqlite3_stmt* st) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) die("step", db);
    sqlite3_reset(st);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: rpt_bench_bare_insert REGISTER ROWS\n");
        return 64;
    }
    FILE* f = fopen(argv[2], "rb");
    if (!f) die("cannot open the rows", NULL);
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char* rows = malloc((size_t)size);
    if (!rows || fread(rows, 1, (size_t)size, f) != (size_t)size) die("cannot read the rows", NULL);
    fclose(f);
    at = rows;
    end = rows + size;

    sqlite3* db = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK)
        die("open", db);
    /* As the register's connection: the same journal, sync and checks. */
    const char* setup = "PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; "
                        "PRAGMA synchronous=FULL; PRAGMA busy_timeout=5000;";
    if (sqlite3_exec(db, setup, NULL, NULL, NULL) != SQLITE_OK) die("pragmas", db);

    sqlite3_stmt *begin, *commit, *lookup;
    if (sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, NULL) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "COMMIT", -1, &commit, NULL) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT regnum FROM application WHERE sha256 = ?", -1, &lookup,
                           NULL) != SQLITE_OK)
        die("prepare", db);
    const uint32_t tables = u32();
    sqlite3_stmt** insert = calloc(tables, sizeof *insert);
    for (uint32_t t = 0; t < tables; ++t) {
        const uint32_t n = u32();
        const unsigned char* sql = take(n);
        if (sqlite3_prepare_v2(db, (const char*)sql, (int)n, &insert[t], NULL) != SQLITE_OK)
            die("prepare", db);
    }
    const uint32_t files = u32();

    const double start = now();
    long inserted = 0;
    for (uint32_t file = 0; file < files; ++file) {
        const uint32_t nrows = u32();
        run(db, begin);
        sqlite3_int64 number = 0;
        int skip = 0;
        for (uint32_t r = 0; r < nrows; ++r) {
            const uint32_t table = u32();
            const uint32_t values = u32();
            sqlite3_stmt* st = insert[table];
            for (uint32_t v = 0; v < values; ++v) {
                const uint32_t kind = u32();
                const uint32_t len = u32();
                const unsigned char* p = take(len);
                if (kind == kNull)
                    sqlite3_bind_null(st, (int)v + 1);
                else if (kind == kText)
                    sqlite3_bind_text(st, (int)v + 1, (const char*)p, (int)len, SQLITE_STATIC);
                else if (kind == kBytes)
                    sqlite3_bind_blob(st, (int)v + 1, p, (int)len, SQLITE_STATIC);
                else if (kind == kInteger) {
                    sqlite3_int64 i = 0;
                    memcpy(&i, p, sizeof i);
                    sqlite3_bind_int64(st, (int)v + 1, i);
                } else
                    sqlite3_bind_int64(st, (int)v + 1, number);
                /* The application's first value is its SHA-256: looked up first. */
                if (table == 0 && v == 0) {
                    sqlite3_bind_text(lookup, 1, (const char*)p, (int)len, SQLITE_STATIC);
                    if (sqlite3_step(lookup) == SQLITE_ROW) skip = 1;
                    sqlite3_reset(lookup);
                }
            }
            if (skip) {
                sqlite3_reset(st);
                continue;
            }
            run(db, st);
            if (table == 0) number = sqlite3_last_insert_rowid(db);
            ++inserted;
        }
        run(db, commit);
    }
    const double seconds = now() - start;
    printf("%.6f %u %ld\n", seconds, files, inserted);
    sqlite3_close(db);
    free(rows);
    return 0;
}
