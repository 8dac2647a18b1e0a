/*
 * Keeps the recent paths newest first and moves them to and from the settings through the caller's
 * reader and writer, one value per slot named by SlotName. Load replaces the list, Add reorders
 * it, and Save writes every slot.
 */
#include "ui/recent_files.h"

#include <algorithm>

namespace ui {
namespace {

// Slots count from 1: index 0 is "File1" and index 4 is "File5".
std::string SlotName(std::size_t index) {
  return "File" + std::to_string(index + 1);
}

}  // namespace

void RecentFiles::Load(const Reader& read) {
  paths_.clear();
  for (std::size_t i = 0; i < kMost; ++i) {
    const std::optional<std::string> value = read(SlotName(i));
    if (!value || value->empty()) continue;
    if (std::find(paths_.begin(), paths_.end(), *value) != paths_.end()) continue;
    paths_.push_back(*value);
  }
}

void RecentFiles::Save(const Writer& write) const {
  for (std::size_t i = 0; i < kMost; ++i) {
    write(SlotName(i), i < paths_.size() ? std::string_view(paths_[i]) : std::string_view());
  }
}

void RecentFiles::Add(std::string_view path) {
  if (path.empty()) return;
  const auto same = std::find(paths_.begin(), paths_.end(), path);
  if (same != paths_.end()) paths_.erase(same);
  paths_.insert(paths_.begin(), std::string(path));
  if (paths_.size() > kMost) paths_.resize(kMost);
}

}  // namespace ui
