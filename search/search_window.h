#pragma once
// What a search run shares with the window it fills: the searching flag, the
// result list, the main window's folder part, and what the run must tell
// the window (inputs on or off, the clip). The search dialog is such a
// window; the runs know only this.

#include <QObject>
#include <QPointer>

namespace folders {
class ListView;
class MainFolders;
}  // namespace folders

namespace search {

class SearchWindow {
 public:
  // Switches the inputs and the lists between a running search (true) and
  // rest (false).
  virtual void EnableSearchInputs(bool searching) = 0;
  // The searching window's clip; each does nothing without one.
  virtual void PlayAnimation() = 0;
  virtual void PauseAnimation() = 0;
  virtual void StopAnimation() = 0;
  // The window's object: a run finds the window again through it after
  // every pump, and ends quietly once it is gone.
  virtual QObject* SearchWindowObject() = 0;

  bool m_bIsSearching = false;
  QPointer<folders::ListView> lvRealRef;
  QPointer<folders::MainFolders> mainFolders;

 protected:
  ~SearchWindow() = default;
};

// A search window as a run holds it: null once the window's object is gone.
class SearchWindowRef {
 public:
  explicit SearchWindowRef(SearchWindow* window)
      : window_(window), object_(window ? window->SearchWindowObject() : nullptr) {}
  SearchWindow* get() const { return object_ ? window_ : nullptr; }
  SearchWindow* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  SearchWindow* window_;
  QPointer<QObject> object_;
};

}  // namespace search
