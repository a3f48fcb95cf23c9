#pragma once
// For the tests: an empty main database in a scratch folder, with rows added
// field by field.

#include <QVariantMap>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "testsupport/test_environment.h"

struct TestArchive {
  dao::Database db;
  TestArchive() {
    const QString path = testsupport::makeScratchDir() + "/Scan.dat";
    archive::writeTemplate(archive::Template::Folders, path);
    db = dao::Database::open(path, false, false,
                             archive::connectString(archive::PasswordRole::Version5));
  }
  // A new Folders row with the fields given; its ID.
  qint32 row(const QVariantMap& fields) {
    dao::Recordset rs = db.openRecordset("SELECT * FROM Folders WHERE ID = NULL");
    rs.addNew();
    const qint32 id = rs.value("ID").toInt();
    for (auto it = fields.begin(); it != fields.end(); ++it) rs.setValue(it.key(), it.value());
    rs.update();
    return id;
  }
  qint32 row(const QVariant& template1, const QVariant& template2) {
    return row(QVariantMap{{"Template1", template1}, {"Template2", template2}});
  }
  QVariant value(qint32 id, const QString& field) {
    return db.openRecordset("SELECT " + field + " FROM Folders WHERE ID = ?1", {id}).value(field);
  }
};
