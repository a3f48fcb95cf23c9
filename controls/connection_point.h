#pragma once
// A connection point of one of our objects: sinks advised to it, kept in
// connection order, each holding the interface the point stands for. The
// point's reference count is its owner's.

#include <functional>
#include <map>
#include <vector>

#include "platform/com/com_abi.h"

namespace controls {

class ConnectionPoint {
 public:
  // `owner`: the object's IUnknown (not held); `container`: its
  // IConnectionPointContainer face.
  ConnectionPoint(const com::IID& iid, com::IUnknown* owner,
                  com::IConnectionPointContainer* container);
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  const com::IID& Iid() const { return iid_; }
  com::IConnectionPoint* Face() { return reinterpret_cast<com::IConnectionPoint*>(&face_); }

  com::HRESULT Advise(com::IUnknown* sink, com::DWORD* cookie);
  com::HRESULT Unadvise(com::DWORD cookie);

  // The sinks in connection order, each with a reference the caller drops
  // (a handler may unadvise while they are called).
  std::vector<com::IUnknown*> Snapshot() const;
  // Calls `each` for every sink in connection order, references held.
  void ForEach(const std::function<void(com::IUnknown*)>& each) const;

  com::IUnknown* Owner() const { return owner_; }
  com::IConnectionPointContainer* Container() const { return container_; }

  struct FaceOf {
    const com::IConnectionPointVtbl* lpVtbl;
    ConnectionPoint* point;
  };
  static ConnectionPoint* Of(com::IConnectionPoint* self) {
    return reinterpret_cast<FaceOf*>(self)->point;
  }

 private:
  FaceOf face_;
  com::IID iid_;
  com::IUnknown* owner_;
  com::IConnectionPointContainer* container_;
  std::map<com::DWORD, com::IUnknown*> sinks_;
  com::DWORD nextCookie_ = 1;
};

// FindConnectionPoint over a list of points.
com::HRESULT FindPoint(std::initializer_list<ConnectionPoint*> points, const com::IID* riid,
                       com::IConnectionPoint** point);

}  // namespace controls
