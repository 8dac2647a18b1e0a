#pragma once
// Settings kept for the run only: what a host keeps when nothing may outlive the process (batch
// mode, pictures for the documentation, tests).

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

class MemorySettings {
 public:
  std::optional<std::string> Read(std::string_view section, std::string_view name) const {
    const auto it = values_.find(Key(section, name));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  // An empty value removes the setting, as the host port says.
  void Write(std::string_view section, std::string_view name, std::string_view value) {
    if (value.empty()) {
      values_.erase(Key(section, name));
    } else {
      values_[Key(section, name)] = std::string(value);
    }
  }
  // "section\name" to value.
  const std::map<std::string, std::string, std::less<>>& Values() const { return values_; }

 private:
  static std::string Key(std::string_view section, std::string_view name) {
    return std::string(section) + "\\" + std::string(name);
  }
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace ui
