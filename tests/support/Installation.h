#pragma once
// Installations built once and copied per test.
//
// Building the databases of an installation (both databases, the tables the
// program creates on first use, the first user) is most of a database test's
// time, and CTest runs every test in a process of its own. So the first test
// of a test program that needs an installation of a kind builds it in its own
// folder or database and keeps it; every later test, in this process or any
// other, starts from a copy of its own:
//   SQLite      the files of the data folder, kept under the test program's
//               folder (installations/<program>_<build>_<kind>/);
//   PostgreSQL  a database of the test server (vkt_<program>_<build>_<kind>)
//               that each test copies with CREATE DATABASE ... TEMPLATE into a
//               database of its own (vkc_<pid>_<n>), dropped at the end.
// Its name has fingerprints of the test program's build and of the kind
// (which names whatever the making of the installation reads), so a rebuild
// or other structure files make a new one; those of the program's other
// builds, and copies left by processes that no longer run, are dropped on
// the first use.
#include <QString>
#include <memory>

class QLockFile;

namespace testsupport {

enum class Store { SQLite, PostgreSQL };

class Installation {
public:
    // Prepares this test's installation: SQLite in dataFolder (the test's data
    // folder, created), PostgreSQL in a database of its own. Throws
    // std::runtime_error when the store cannot be reached.
    Installation(Store store, const QString& kind, const QString& dataFolder);
    ~Installation();  // drops the test's database if drop() did not

    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    // True when the test starts from a copy; false when it builds the
    // installation itself and then calls keep() (which keeps it unless
    // another test was building it at the same time).
    bool copied() const { return m_copied; }
    // The PostgreSQL database of this test (empty on SQLite).
    QString database() const { return m_database; }
    // Keeps what this test built as the installation of the later ones. Every
    // connection to it must be closed. Throws std::runtime_error.
    void keep();
    // Ends the test's copy (PostgreSQL: drops its database). Returns what
    // still held it: the sessions on the database (which the drop ends) or
    // the files of the data folder this process keeps open; empty when every
    // connection of the test ended with the test, as it must: the copies
    // share their database names, so one that outlives its test would serve
    // the next one.
    QString drop();

private:
    void copy();
    Store m_store;
    QString m_name;        // of the kept installation
    QString m_dataFolder;  // SQLite
    QString m_database;    // PostgreSQL
    bool m_copied = false;
    std::unique_ptr<QLockFile> m_lock;  // held from a failed look-up to keep()
};

// A fingerprint of a text (for the kind of an installation).
QString fingerprint(const QByteArray& text);

}  // namespace testsupport
