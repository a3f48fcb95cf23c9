// Which query shapes open as updatable keysets, read off the SQL text.

#include "platform/dao/sql_shape.h"

#include <gtest/gtest.h>

namespace {

using dao::detail::analyseSelect;
using dao::detail::StatementKind;
using dao::detail::statementKind;

// The rows with a subselect and with 'a FROM b' guard the tokenizer: a GROUP BY inside brackets
// and a FROM inside a string must not change the outer shape. The length(Name) row shows that
// single and plain are separate answers: a computed column still leaves one table's rows.
TEST(SqlShape, UpdatableShapes) {
  const struct {
    const char* sql;
    bool single;
    const char* table;
    const char* alias;
    bool plain;
    // True only for the row that sorts by 2; the LIMIT 5 row checks that a number outside ORDER BY
    // does not count.
    bool byPosition;
  } cases[] = {
      {"SELECT * FROM Folders", true, "Folders", "", true, false},
      {"SELECT * FROM Folders WHERE ID = NULL", true, "Folders", "", true, false},
      {"SELECT ID, Name FROM Folders ORDER BY Name", true, "Folders", "", true, false},
      {"SELECT f.ID, f.* FROM Folders AS f WHERE f.Parent = ?1", true, "Folders", "f", true, false},
      {"SELECT \"Name\" FROM \"My Table\" t LIMIT 5", true, "My Table", "t", true, false},
      {"SELECT Name, ID FROM Folders ORDER BY 2", true, "Folders", "", true, true},
      {"SELECT length(Name) AS L, ID FROM Folders", true, "Folders", "", false, false},
      {"SELECT ALL ID FROM Folders", true, "Folders", "", true, false},
      {"SELECT ID FROM Folders WHERE Name IN (SELECT Name FROM Other GROUP BY Name)", true,
       "Folders", "", true, false},
      {"SELECT ID FROM Folders WHERE Name = 'a FROM b'", true, "Folders", "", true, false},
      // Not one table's rows: snapshots.
      {"SELECT DISTINCT Name FROM Folders", false, "", "", false, false},
      {"SELECT count(*) FROM Folders", false, "", "", false, false},
      {"SELECT max(ID) AS M FROM Folders", false, "", "", false, false},
      {"SELECT Name FROM Folders GROUP BY Name", false, "", "", false, false},
      {"SELECT Name FROM Folders GROUP BY Name HAVING count(*) > 1", false, "", "", false, false},
      {"SELECT a.ID FROM Folders a, Pictures b", false, "", "", false, false},
      {"SELECT a.ID FROM Folders a JOIN Pictures b ON a.ID = b.ID", false, "", "", false, false},
      {"SELECT ID FROM Folders UNION SELECT ID FROM Pictures", false, "", "", false, false},
      {"SELECT ?1 AS X FROM Folders", false, "", "", false, false},
      {"SELECT row_number() OVER () FROM Folders", false, "", "", false, false},
      {"SELECT 1", false, "", "", false, false},
      {"SELECT * FROM (SELECT * FROM Folders)", false, "", "", false, false},
      {"UPDATE Folders SET Name = 'x'", false, "", "", false, false},
  };
  for (const auto& c : cases) {
    // Names the SQL text in a failure message, as all rows share the same checks below.
    SCOPED_TRACE(c.sql);
    const auto shape = analyseSelect(QString::fromUtf8(c.sql));
    EXPECT_EQ(shape.singleTable, c.single);
    // For a refused shape the other fields are not part of the promise: "Folders a, Pictures b"
    // leaves the alias a behind, though its row lists an empty one.
    if (!c.single) continue;
    EXPECT_EQ(shape.table, QString::fromUtf8(c.table));
    // An alias that was not set is a null QString, which Qt holds equal to the empty string of the
    // row.
    EXPECT_EQ(shape.alias, QString::fromUtf8(c.alias));
    EXPECT_EQ(shape.plainColumns, c.plain);
    EXPECT_EQ(shape.orderByPosition, c.byPosition);
  }
}

// The two WITH rows differ only in what follows the brackets, which must decide the kind. The rows
// that open with a comment check that it yields no token, and "; SELECT 1" that a leading
// semicolon makes the text Empty whatever comes after.
TEST(SqlShape, StatementKinds) {
  const struct {
    const char* sql;
    StatementKind kind;
  } cases[] = {
      {"  select * from Folders", StatementKind::Select},
      {"WITH t(x) AS (SELECT 1) SELECT x FROM t", StatementKind::Select},
      {"WITH t(x) AS (SELECT 1) DELETE FROM Folders WHERE ID IN t", StatementKind::Delete},
      {"INSERT INTO Folders(Name) VALUES ('a')", StatementKind::Insert},
      {"REPLACE INTO Folders(ID) VALUES (1)", StatementKind::Insert},
      {"/* note */ UPDATE Folders SET Name = 'x'", StatementKind::Update},
      {"-- note\nDELETE FROM Folders", StatementKind::Delete},
      {"PRAGMA user_version", StatementKind::Other},
      {"ATTACH 'x' AS y", StatementKind::Other},
      {"BEGIN", StatementKind::Other},
      {"", StatementKind::Empty},
      {"; SELECT 1", StatementKind::Empty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    // EXPECT rather than ASSERT lets the remaining rows run after a failure.
    EXPECT_EQ(statementKind(QString::fromUtf8(c.sql)), c.kind);
  }
}

}  // namespace
