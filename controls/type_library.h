#pragma once
// The type library TROVBTNLib 1.0, compiled in: its type descriptions with
// their members, in the order of the library. Registration reads the
// interface entries from it and IDispatch::GetIDsOfNames and Invoke find
// members in it.

#include <QString>
#include <optional>
#include <span>

#include "platform/com/com_types.h"

namespace controls {

enum class MemberKind { Get, Put, PutRef, Method };
enum class TypeKind { DispInterface, DualInterface, CoClass };

struct MemberInfo {
  const char* name;
  com::DISPID dispid;
  MemberKind kind;
  com::VARTYPE type;  // of the property, VT_EMPTY for a method
  const char* help;   // null when the member has none
  const char* param;  // the get's out parameter; null for others
};

struct TypeDescription {
  const char* name;
  TypeKind kind;
  com::GUID id;
  const char* help;
  std::span<const MemberInfo> members;  // in slot order after IDispatch's
};

inline constexpr char kTypeLibName[] = "TROVBTNLib";
inline constexpr char kTypeLibHelp[] = "TrovBtn 1.0 Type Library";
inline constexpr char kTypeLibVersion[] = "1.0";
inline constexpr com::LCID kTypeLibLocale = 1033;

// The five descriptions: _ITrovLabelEvents, ITrovProgressBar, TrovLabel,
// ITrovLabel, TrovProgressBar.
std::span<const TypeDescription> TypeDescriptions();
const TypeDescription* FindType(const com::GUID& id);

// The member of `type` with that id able to do `kind`; null when none.
const MemberInfo* FindMember(const TypeDescription& type, com::DISPID dispid, MemberKind kind);
// The id of a member by name, without regard to case; nullopt when none.
std::optional<com::DISPID> FindDispId(const TypeDescription& type, const QString& name);

}  // namespace controls
