#pragma once
// The conversion component as the session uses it: a DBConversion object
// made by its ProgID through the component layer, called through its table.
// Every call takes the texts it needs and returns the component's answer.

#include <QString>
#include <memory>
#include <stdexcept>

namespace database {

// An operation that could not run: the object could not be made (429), or
// a call failed in the component itself.
class ComponentError : public std::runtime_error {
 public:
  ComponentError(int number, const QString& description);
  int number() const { return number_; }
  QString description() const { return QString::fromUtf8(what()); }

 private:
  int number_;
};

class DBConversionObject {
 public:
  // Makes the object "vmdbconvert.DBConversion"; ComponentError 429 when
  // the class is not registered or its library does not load.
  DBConversionObject();
  ~DBConversionObject();
  DBConversionObject(const DBConversionObject&) = delete;
  DBConversionObject& operator=(const DBConversionObject&) = delete;

  short GetDatabaseVersion(const QString& path, const QString& v4Pwd, const QString& v5Pwd);
  bool ConvertScanbaseV4ToV5(const QString& path, const QString& v4Pwd, const QString& v5Pwd);
  short SetSubDatabasePassword(const QString& path, const QString& oldPwd, const QString& newPwd);
  bool AddMemoSupport(const QString& path, const QString& pwd);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace database
