/*
 * Describes the library's interfaces and classes as constant tables and looks them up by GUID,
 * dispatch id or name. Registration walks the list of types to write the interface keys, while the
 * lookups turn an id or a name into the member it stands for. Everything is static and never
 * changes, so the pointers and spans handed out stay valid as long as the library is loaded.
 */
#include "controls/type_library.h"

#include <cstring>

#include "controls/trovbtn.h"
#include "platform/com/guid.h"

namespace controls {
namespace {

using namespace com;
using K = MemberKind;

constexpr MemberInfo kEvents[] = {
    {"OnMouseMove", DISPID_TrovLabel_OnMouseMove, K::Method, VT_EMPTY, "method OnMouseMove",
     nullptr},
    {"OnClick", DISPID_TrovLabel_OnClick, K::Method, VT_EMPTY, "method OnClick", nullptr},
};

// A property has one entry per way of access, sharing name and id. Saved bars store their
// properties in this id order, and late-bound callers use the ids directly, so they must not be
// renumbered.
constexpr MemberInfo kBar[] = {
    {"Min", 1, K::Get, VT_I4, "property Min", "pVal"},
    {"Min", 1, K::Put, VT_I4, "property Min", nullptr},
    {"Value", 2, K::Get, VT_I4, "property Value", "pVal"},
    {"Value", 2, K::Put, VT_I4, "property Value", nullptr},
    {"Max", 3, K::Get, VT_I4, "property Max", "pVal"},
    {"Max", 3, K::Put, VT_I4, "property Max", nullptr},
    {"Color", 4, K::Get, VT_UI4, "property Color", "pVal"},
    {"Color", 4, K::Put, VT_UI4, "property Color", nullptr},
    {"StepWidth", 5, K::Get, VT_I4, "property StepWidth", "pVal"},
    {"StepWidth", 5, K::Put, VT_I4, "property StepWidth", nullptr},
    {"StepSpacing", 6, K::Get, VT_I4, "property StepSpacing", "pVal"},
    {"StepSpacing", 6, K::Put, VT_I4, "property StepSpacing", nullptr},
};

// Negative ids are the standard ones for stock properties, positive ones are the label's own. Font
// has three entries because it can be put by value or by reference.
constexpr MemberInfo kLabel[] = {
    {"BackColor", -501, K::Put, VT_UI4, nullptr, nullptr},
    {"BackColor", -501, K::Get, VT_UI4, nullptr, "pclr"},
    {"BorderStyle", -504, K::Put, VT_I4, nullptr, nullptr},
    {"BorderStyle", -504, K::Get, VT_I4, nullptr, "pstyle"},
    {"DrawStyle", -508, K::Put, VT_I4, nullptr, nullptr},
    {"DrawStyle", -508, K::Get, VT_I4, nullptr, "pstyle"},
    {"ForeColor", -513, K::Put, VT_UI4, nullptr, nullptr},
    {"ForeColor", -513, K::Get, VT_UI4, nullptr, "pclr"},
    {"Font", -512, K::PutRef, VT_DISPATCH, nullptr, nullptr},
    {"Font", -512, K::Put, VT_DISPATCH, nullptr, nullptr},
    {"Font", -512, K::Get, VT_DISPATCH, nullptr, "ppFont"},
    {"TabStop", -516, K::Put, VT_BOOL, nullptr, nullptr},
    {"TabStop", -516, K::Get, VT_BOOL, nullptr, "pbool"},
    {"Caption", -518, K::Put, VT_BSTR, nullptr, nullptr},
    {"Caption", -518, K::Get, VT_BSTR, nullptr, "pstrCaption"},
    {"ActiveColor", 1, K::Get, VT_UI4, "property ActiveColor", "pVal"},
    {"ActiveColor", 1, K::Put, VT_UI4, "property ActiveColor", nullptr},
    {"RefreshRate", 2, K::Get, VT_I2, "property RefreshRate", "pVal"},
    {"RefreshRate", 2, K::Put, VT_I2, "property RefreshRate", nullptr},
    {"Static", 3, K::Get, VT_I4, "property Static", "pVal"},
    {"Static", 3, K::Put, VT_I4, "property Static", nullptr},
    {"FocusColor", 4, K::Get, VT_UI4, "property FocusColor", "pVal"},
    {"FocusColor", 4, K::Put, VT_UI4, "property FocusColor", nullptr},
    {"EnterActivates", 5, K::Get, VT_I4, "property EnterActivates", "pVal"},
    {"EnterActivates", 5, K::Put, VT_I4, "property EnterActivates", nullptr},
    {"_OnTimer", DISPID_TrovLabel__OnTimer, K::Method, VT_EMPTY, nullptr, nullptr},
};

// Coclasses carry no members, so member lookups on them find nothing. Each type's kind also
// decides whether it is registered as an interface and with which proxy.
const TypeDescription kTypes[] = {
    {"_ITrovLabelEvents", TypeKind::DispInterface, DIID__ITrovLabelEvents,
     "_ITrovLabelEvents Interface", kEvents},
    {"ITrovProgressBar", TypeKind::DualInterface, IID_ITrovProgressBar,
     "ITrovProgressBar Interface", kBar},
    {"TrovLabel", TypeKind::CoClass, CLSID_TrovLabel, "TrovLabel Class", {}},
    {"ITrovLabel", TypeKind::DualInterface, IID_ITrovLabel, "ITrovLabel Interface", kLabel},
    {"TrovProgressBar", TypeKind::CoClass, CLSID_TrovProgressBar, "TrovProgressBar Class", {}},
};

}  // namespace

std::span<const TypeDescription> TypeDescriptions() { return kTypes; }

const TypeDescription* FindType(const com::GUID& id) {
  for (const TypeDescription& t : kTypes) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

const MemberInfo* FindMember(const TypeDescription& type, com::DISPID dispid, MemberKind kind) {
  for (const MemberInfo& m : type.members) {
    // The id alone is not enough: -512 matches three entries of the label, and only the kind tells
    // them apart. A kind that a property lacks gives null.
    if (m.dispid == dispid && m.kind == kind) return &m;
  }
  return nullptr;
}

std::optional<com::DISPID> FindDispId(const TypeDescription& type, const QString& name) {
  for (const MemberInfo& m : type.members) {
    // The first match will do, since entries with the same name have the same id. Case is ignored,
    // so stepwidth finds StepWidth and gives 5.
    if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return m.dispid;
  }
  return std::nullopt;
}

}  // namespace controls
