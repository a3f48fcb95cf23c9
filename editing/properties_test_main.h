/*
 * Lets a test drive the properties command without the real window. The test sets the fields of
 * Main, passes hooks() to the command and then checks the entries, nodes, counters and lists that
 * the hooks have changed. The hooks refer back to their Main, so it must outlive them and stay
 * where it is.
 */
#pragma once
// For the properties tests: the main window as far as the properties command
// sees it (list entries and tree nodes by key, and a record of what it was
// asked to do), with the dialogs run modally and answered by the test.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <cstdint>

#include "editing/dlg_edit.h"
#include "editing/edit_properties.h"
#include "folders/dlg_new_folder.h"
#include "folders/item_keys.h"
#include "platform/dao/database.h"

namespace editing::propertiestest {

struct Entry {
  QString text;
  QString dateText;
  QString sortKey;
};

// The main window as far as the command sees it: list entries and tree
// nodes by key, and a record of what it was asked to do.
struct Main {
  // db is only borrowed and must outlive its use through the hooks.
  explicit Main(dao::Database* db) : db(db) { window.show(); }
  PropertiesHooks hooks() {
    PropertiesHooks h;
    h.mainWindow = &window;
    h.mainDatabase = [this] { return db; };
    h.mainDatabasePath = [] { return QStringLiteral("/archives/Scan.dat"); };
    h.readOnlyDatabase = [this] { return readOnly; };
    h.occupied = [this] { return busy; };
    // The address is given, not the value, so changes to the field after hooks() are seen.
    h.listHasFocus = &listFocus;
    h.treeHasFocus = &treeFocus;
    h.activeControl = [this] { return focus; };
    h.treeSelectedKey = [this] { return treeKey; };
    h.multiSelection = [this] { return selected.size() > 1; };
    h.selectedListKey = [this] { return selected.isEmpty() ? QString() : selected.first(); };
    h.listTag = [](const QString& key) { return folders::lvSubstractIDFromKey(key); };
    h.activeIsDocumentList = [this] { return documentList; };
    h.setListEntry = [this](const QString& key, const QString& name, const QString& date,
                            const QString& sort) {
      // A key that is not in the list yet gets a new entry. An empty sort key keeps the one
      // already there.
      Entry& e = list[key];
      e.text = name;
      e.dateText = date;
      if (!sort.isEmpty()) e.sortKey = sort;
    };
    h.findListKey = [this](std::int32_t id) {
      for (const QString& key : list.keys())
        if (folders::lvSubstractIDFromKey(key) == id) return key;
      return QString();
    };
    h.renameTreeNode = [this](std::int32_t id, const QString& name) {
      // Checked first, so the failure comes whether or not the id has a node.
      if (treeThrows) throw std::runtime_error("node gone");
      if (!tree.contains(id)) return false;
      tree[id] = name;
      return true;
    };
    h.renameSearchHit = [this](std::int32_t id, const QString& name) {
      // The key is built with the folder prefix, so only an entry under a folder key can be
      // renamed.
      const QString key = folders::ItemKey(folders::kFolderPrefix, id);
      if (!list.contains(key)) return false;
      list[key].text = name;
      return true;
    };
    h.clearUndo = [this] { ++undoCleared; };
    h.setRepaint = [this](bool on) { repaint.append(on); };
    h.locateSubDatabase = [this](std::int32_t) { return located; };
    // The numbers are filled in even when infoKnown is false, so only the result tells whether
    // they count.
    h.databaseInfo = [this](qint64& s, qint64& d, qint64& f) {
      s = size;
      d = 7;
      f = 3;
      return infoKnown;
    };
    h.showInformation = [this](const QString& text) { info.append(text); };
    h.showEditDialog = [this](dlgEdit& dlg) {
      ++editShown;
      // Queued before exec(), which blocks: the answer runs inside the dialog's own event loop and
      // must close the dialog, or exec() does not return. Bound to dlg, the timer falls away with
      // it.
      QTimer::singleShot(0, &dlg, [this, &dlg] { onEdit(dlg); });
      dlg.exec();
    };
    h.showFolderDialog = [this](dlgNewFolder& dlg) {
      ++folderShown;
      QTimer::singleShot(0, &dlg, [this, &dlg] { onFolder(dlg); });
      dlg.exec();
    };
    return h;
  }
  dao::Database* db;
  QWidget window;
  PropertiesFocus focus = PropertiesFocus::List;
  bool listFocus = false, treeFocus = false, busy = false, readOnly = false;
  bool documentList = true, located = true, infoKnown = true, treeThrows = false;
  std::int64_t size = 12345678;
  QString treeKey;
  QStringList selected;
  QMap<QString, Entry> list;
  QMap<std::int32_t, QString> tree;
  int undoCleared = 0, editShown = 0, folderShown = 0;
  QList<bool> repaint;
  QStringList info;
  // OK is pressed with the boxes as filled unless a test sets another answer.
  std::function<void(dlgEdit&)> onEdit = [](dlgEdit& d) { QTest::mouseClick(d.OkButton(), Qt::LeftButton); };
  std::function<void(dlgNewFolder&)> onFolder = [](dlgNewFolder& d) {
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  };
};

inline QString Key(const QString& prefix, std::int32_t id) { return folders::ItemKey(prefix, id); }

inline void SetColumn(dao::Database& db, std::int32_t id, const QString& column, const QVariant& v) {
  // The column name goes into the text, since SQL binds values only; v and id are bound.
  db.execute(QStringLiteral("UPDATE Folders SET %1 = ?1 WHERE ID = ?2").arg(column), {v, id});
}

inline QWidget* Editor(QComboBox* box) {
  // An editable box takes its typing in the inner line edit; a box without one is returned itself.
  // The cast gives both branches a common type.
  return box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box;
}

}  // namespace editing::propertiestest
