/*
 * Forwards the public calls to one shared RecordsetImpl, which holds the position, the rows and
 * the pending edits. A Field is that pointer plus a column index, so it keeps the implementation
 * alive after its Recordset is gone and follows the current row instead of holding a value.
 * Recordset calls other than close reach the implementation through impl(), which throws for a
 * default-constructed recordset.
 */
#include "platform/dao/recordset.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/recordset_impl.h"
#include "platform/dao/value_convert.h"

namespace dao {

Field::Field(std::shared_ptr<detail::RecordsetImpl> impl, int index)
    : impl_(std::move(impl)), index_(index) {}

QString Field::name() const { return impl_->column(index_).name; }
FieldType Field::type() const { return impl_->column(index_).type; }
QVariant Field::value() const { return impl_->value(index_); }
bool Field::isNull() const { return detail::isNull(impl_->value(index_)); }
void Field::setValue(const QVariant& value) { impl_->setValue(index_, value); }
long long Field::fieldSize() const { return impl_->size(index_); }
QByteArray Field::getChunk(long long offset, long long bytes) const {
  return impl_->chunk(index_, offset, bytes);
}
void Field::appendChunk(const QByteArray& bytes) { impl_->appendChunk(index_, bytes); }

Recordset::Recordset(std::shared_ptr<detail::RecordsetImpl> impl) : impl_(std::move(impl)) {}

detail::RecordsetImpl& Recordset::impl() const {
  if (!impl_) throw DaoError::make(err::ObjectInvalid);
  return *impl_;
}

// The field count is not wanted here: asking for it checks both the recordset and its connection,
// so a closed database also gives false.
bool Recordset::isOpen() const {
  try {
    impl().fieldCount();
    return true;
  } catch (const DaoError&) {
    return false;
  }
}

void Recordset::close() {
  if (impl_) impl_->close();
}

bool Recordset::eof() const { return impl().eof(); }
bool Recordset::bof() const { return impl().bof(); }
void Recordset::moveFirst() { impl().moveFirst(); }
void Recordset::moveNext() { impl().moveNext(); }
long long Recordset::recordCount() const { return impl().recordCount(); }
int Recordset::fieldCount() const { return impl().fieldCount(); }

Field Recordset::field(int index) const {
  // Called for its range check, so that a bad index throws here and not at the Field's first use.
  impl().column(index);
  return Field(impl_, index);
}

Field Recordset::field(const QString& name) const { return Field(impl_, impl().indexOf(name)); }

bool Recordset::updatable() const { return impl().updatable(); }
EditMode Recordset::editMode() const { return impl().editMode(); }
void Recordset::addNew() { impl().addNew(); }
void Recordset::edit() { impl().edit(); }
void Recordset::update() { impl().update(); }
void Recordset::cancelUpdate() { impl().cancelUpdate(); }
void Recordset::deleteRecord() { impl().deleteCurrent(); }

}  // namespace dao
