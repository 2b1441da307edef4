// A second connection to a settings store file, as another program would
// hold it: for locking the store under a test.
#pragma once

#include <sqlite3.h>

#include <string>

namespace glimmer::test {

class OtherSqliteConnection {
 public:
  explicit OtherSqliteConnection(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
  ~OtherSqliteConnection() { sqlite3_close(db_); }
  OtherSqliteConnection(const OtherSqliteConnection&) = delete;
  OtherSqliteConnection& operator=(const OtherSqliteConnection&) = delete;
  int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace glimmer::test
