#include "client/startpage/interaction_db.h"

#include "engine/service/http_rest.h"

using platform::UString;
using platform::UStringView;

namespace {

constexpr char16_t kFindSql[] = u"SELECT url FROM history WHERE url = ?";
// The client has no title to keep for a link: the column stays empty.
constexpr char16_t kInsertSql[] = u"INSERT INTO [history] (url,title,viewtime) VALUES (?,'',?)";

}  // namespace

void CMVInterActionDB::CreateTables() {
  for (const char16_t* statement : kInterActionSchema) db_.ExecuteStatement(statement);
}

bool CMVInterActionDB::HasLink(const UString& link) {
  CMVFieldTable rows;
  const CppSQLite3Value values[] = {link};
  return QueryDataset(kFindSql, values, rows) > 0;
}

bool CMVInterActionDB::AddHistory(UStringView link) {
  if (!Open()) return false;
  const UString text(link);
  ExecuteSql(u"BEGIN TRANSACTION;");
  bool added = false;
  if (!HasLink(text)) {
    const CppSQLite3Value values[] = {text, FormatRestTimestamp()};
    added = ExecuteSql(kInsertSql, values) == 0;
  }
  ExecuteSql(u"COMMIT TRANSACTION;");
  Close();
  return added;
}

bool CMVInterActionDB::IsVisited(UStringView link) {
  if (!Open()) return false;
  const bool found = HasLink(UString(link));
  Close();
  return found;
}
