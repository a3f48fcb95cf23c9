/*
 * Lets COM clients subscribe to an object's events and lets the object reach those subscribers.
 * Calls arrive through a function table, which finds the ConnectionPoint behind the face pointer
 * and forwards to it. Advise stores a counted sink under a new cookie, and Unadvise takes that
 * cookie to drop it. Firing goes over a counted copy of the list, so that handlers may change the
 * subscriptions meanwhile. The point has no reference count of its own: references to it are
 * counted on its owner.
 */
#include "controls/connection_point.h"

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"

namespace controls {

using namespace com;

namespace {

// A client that holds only the point thereby keeps the whole owning object alive, and the point
// with it.
ULONG ownerAddRef(IConnectionPoint* s) {
  IUnknown* o = ConnectionPoint::Of(s)->Owner();
  return o->lpVtbl->AddRef(o);
}
ULONG ownerRelease(IConnectionPoint* s) {
  IUnknown* o = ConnectionPoint::Of(s)->Owner();
  return o->lpVtbl->Release(o);
}

// The entries are matched to the table's slots by position, so their order must stay that of
// IConnectionPointVtbl.
const IConnectionPointVtbl kTable = {
    [](IConnectionPoint* s, const IID* riid, void** o) -> HRESULT {
      if (!o) return E_POINTER;
      *o = nullptr;
      if (!riid) return E_POINTER;
      if (!(*riid == IID_IUnknown || *riid == IID_IConnectionPoint)) return E_NOINTERFACE;
      ownerAddRef(s);
      *o = s;
      return S_OK;
    },
    ownerAddRef,
    ownerRelease,
    [](IConnectionPoint* s, IID* iid) -> HRESULT {
      if (!iid) return E_POINTER;
      *iid = ConnectionPoint::Of(s)->Iid();
      return S_OK;
    },
    [](IConnectionPoint* s, IConnectionPointContainer** c) -> HRESULT {
      if (!c) return E_POINTER;
      *c = ConnectionPoint::Of(s)->Container();
      // The container is a face of the same owner, so a count on the owner covers the pointer
      // handed out.
      ownerAddRef(s);
      return S_OK;
    },
    [](IConnectionPoint* s, IUnknown* sink, DWORD* cookie) {
      return ConnectionPoint::Of(s)->Advise(sink, cookie);
    },
    [](IConnectionPoint* s, DWORD cookie) { return ConnectionPoint::Of(s)->Unadvise(cookie); },
    [](IConnectionPoint*, void** connections) -> HRESULT {
      if (connections) *connections = nullptr;
      return E_NOTIMPL;
    },
};

}  // namespace

ConnectionPoint::ConnectionPoint(const IID& iid, IUnknown* owner,
                                 IConnectionPointContainer* container)
    : face_{&kTable, this}, iid_(iid), owner_(owner), container_(container) {}

// Drops the references of sinks that were never unadvised.
ConnectionPoint::~ConnectionPoint() {
  for (auto& [cookie, sink] : sinks_) sink->lpVtbl->Release(sink);
}

// QueryInterface already counted the pointer it returned, and the map keeps that reference until
// Unadvise or the destructor. Cookies start at 1 and are not reused after an Unadvise: with 1 and
// 2 given out and 1 dropped, the next sink gets 3.
HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  void* found = nullptr;
  if (FAILED(sink->lpVtbl->QueryInterface(sink, &iid_, &found)) || !found) {
    // Event interfaces are reached through IDispatch.
    found = nullptr;
    // IPropertyNotifySink does not derive from IDispatch, so a sink lacking it cannot be reached
    // the other way and is refused.
    if (iid_ == IID_IPropertyNotifySink ||
        FAILED(sink->lpVtbl->QueryInterface(sink, &IID_IDispatch, &found)) || !found)
      return CONNECT_E_CANNOTCONNECT;
  }
  // Inserting into the map may throw, and an exception must not cross the COM boundary. The
  // reference is given back and the cookie number stays unused.
  try {
    sinks_[nextCookie_] = static_cast<IUnknown*>(found);
  } catch (...) {
    static_cast<IUnknown*>(found)->lpVtbl->Release(static_cast<IUnknown*>(found));
    return E_OUTOFMEMORY;
  }
  *cookie = nextCookie_++;
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  const auto it = sinks_.find(cookie);
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  IUnknown* sink = it->second;
  // Removed before the release, because Release may run the sink's own code, which could call back
  // into this point.
  sinks_.erase(it);
  sink->lpVtbl->Release(sink);
  return S_OK;
}

std::vector<IUnknown*> ConnectionPoint::Snapshot() const {
  std::vector<IUnknown*> all;
  for (const auto& [cookie, sink] : sinks_) {
    sink->lpVtbl->AddRef(sink);
    all.push_back(sink);
  }
  return all;
}

// A sink unadvised by an earlier handler during the walk is still called this once; one advised
// during the walk is first called next time.
void ConnectionPoint::ForEach(const std::function<void(IUnknown*)>& each) const {
  for (IUnknown* sink : Snapshot()) {
    ComPtr<IUnknown> held(sink);
    each(sink);
  }
}

// The first point whose interface matches wins and is returned with a reference, which is counted
// on its owner.
HRESULT FindPoint(std::initializer_list<ConnectionPoint*> points, const IID* riid,
                  IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (!riid) return E_POINTER;
  for (ConnectionPoint* p : points) {
    if (p->Iid() == *riid) {
      *point = p->Face();
      (*point)->lpVtbl->AddRef(*point);
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace controls
