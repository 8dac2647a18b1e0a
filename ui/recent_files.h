#pragma once
// The HEX files used last, newest first, as the File menu lists them and the settings keep them.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class RecentFiles {
 public:
  static constexpr std::size_t kMost = 5;
  // Where the settings keep them: values "File1".."File5" of this section.
  static constexpr std::string_view kSection = "Recent File List";

  using Reader = std::function<std::optional<std::string>(std::string_view name)>;
  using Writer = std::function<void(std::string_view name, std::string_view value)>;

  // From the settings: empty and repeated values are skipped, at most kMost are kept.
  void Load(const Reader& read);
  // Writes every slot, emptying those past the list, so that no older entry comes back.
  void Save(const Writer& write) const;

  // `path` goes to the top, once; the oldest falls off past kMost. An empty path changes nothing.
  void Add(std::string_view path);

  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
};

}  // namespace ui
