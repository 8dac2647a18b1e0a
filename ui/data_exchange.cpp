/*
 * Turns edit-control text into 32-bit numbers and moves values between a dialog's members and its
 * controls through the dialog's window port. m_bSaveAndValidate picks the direction: true reads
 * controls into members, false shows members in controls. Each DDX call first records its control
 * with PrepareCtrl or PrepareEditCtrl; on a failed parse or range check Fail marks the exchange
 * and focuses that control, and every later call returns at once, so the first failure keeps the
 * focus and later members stay untouched.
 */
#include "ui/data_exchange.h"

#include <string>

#include "base/text.h"
#include "ui/dialog.h"

namespace ui {

namespace {

// Digits only, at most `limit`.
std::optional<std::uint64_t> ParseDigits(std::string_view s, std::uint64_t limit) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so v never passes limit and v * 10 + 9 fits in 64 bits;
    // "4294967296" is refused at its last digit, and leading zeros are accepted.
    if (v > limit) return std::nullopt;
  }
  return v;
}

std::string FillRange(std::uint32_t lo, std::uint32_t hi) {
  std::string text(kParseIntRangeText);
  auto replace = [&text](std::string_view key, const std::string& value) {
    auto pos = text.find(key);
    // Only the first %1 and the first %2 are replaced.
    if (pos != std::string::npos) text.replace(pos, key.size(), value);
  };
  replace("%1", std::to_string(lo));
  replace("%2", std::to_string(hi));
  return text;
}

}  // namespace

std::optional<std::uint32_t> ParseUnsigned(std::string_view text) {
  // No sign is taken: "+5" is refused.
  auto v = ParseDigits(base::Trim(text, base::kFieldBlanks), 0xFFFFFFFFull);
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<std::int32_t> ParseSigned(std::string_view text) {
  auto s = base::Trim(text, base::kFieldBlanks);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // The negative limit is one more, so "-2147483648" parses.
  auto v = ParseDigits(s, negative ? 0x80000000ull : 0x7FFFFFFFull);
  if (!v) return std::nullopt;
  // Negation happens in 64 bits, since 2147483648 does not fit in int32.
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(*v))
                  : static_cast<std::int32_t>(*v);
}

WindowPort* CDataExchange::Port() const {
  return dialog_.GetWindow();
}

void CDataExchange::PrepareCtrl(int id) {
  lastControl_ = id;
  lastIsEdit_ = false;
}

void CDataExchange::PrepareEditCtrl(int id) {
  lastControl_ = id;
  lastIsEdit_ = true;
}

void CDataExchange::Fail() {
  failed_ = true;
  if (auto* p = Port(); p && lastControl_ != 0) {
    p->SetFocus(lastControl_);
    // Selects the whole text of an edit control so the user can retype it.
    if (lastIsEdit_) p->SetSel(lastControl_, 0, -1);
  }
}

void DDX_Control(CDataExchange& dx, int id, CWnd& control) {
  // A control is bound once; later exchanges leave it as it is.
  if (dx.Failed() || control.IsBound()) return;
  control.Bind(&dx.Dialog(), id);
  if (auto* hook = control.Hook(); hook && dx.Port()) dx.Port()->SubclassControl(id, hook);
}

void DDX_Text(CDataExchange& dx, int id, std::uint32_t& value) {
  if (dx.Failed() || !dx.Port()) return;
  dx.PrepareEditCtrl(id);
  if (dx.m_bSaveAndValidate) {
    auto v = ParseUnsigned(dx.Port()->GetText(id));
    if (!v) {
      AfxMessageBox(kParseUIntText, MB_OK | MB_ICONEXCLAMATION);
      // value keeps its old content when the text does not parse.
      dx.Fail();
      return;
    }
    value = *v;
  } else {
    dx.Port()->SetText(id, std::to_string(value));
  }
}

void DDX_Text(CDataExchange& dx, int id, std::int32_t& value) {
  if (dx.Failed() || !dx.Port()) return;
  dx.PrepareEditCtrl(id);
  if (dx.m_bSaveAndValidate) {
    auto v = ParseSigned(dx.Port()->GetText(id));
    if (!v) {
      AfxMessageBox(kParseIntText, MB_OK | MB_ICONEXCLAMATION);
      dx.Fail();
      return;
    }
    value = *v;
  } else {
    dx.Port()->SetText(id, std::to_string(value));
  }
}

void DDV_MinMaxUInt(CDataExchange& dx, std::uint32_t value, std::uint32_t minValue,
                    std::uint32_t maxValue) {
  // Checks only when reading, and after an earlier failure shows no second message.
  if (dx.Failed() || !dx.m_bSaveAndValidate) return;
  if (value < minValue || value > maxValue) {
    AfxMessageBox(FillRange(minValue, maxValue), MB_OK | MB_ICONEXCLAMATION);
    dx.Fail();
  }
}

void DDX_Check(CDataExchange& dx, int id, int& value) {
  if (dx.Failed() || !dx.Port()) return;
  dx.PrepareCtrl(id);
  if (dx.m_bSaveAndValidate) {
    value = dx.Port()->GetCheck(id);
  } else {
    // Values outside 0 to 2 are shown as 0.
    dx.Port()->SetCheck(id, value < 0 || value > 2 ? 0 : value);
  }
}

void DDX_Radio(CDataExchange& dx, int id, int& value) {
  if (dx.Failed() || !dx.Port()) return;
  dx.PrepareCtrl(id);
  const auto* tmpl = dx.Dialog().Template();
  if (!tmpl) return;
  auto group = RadioGroup(*tmpl, id);
  // Stays -1 when no radio is checked; if several are checked, the last one wins.
  if (dx.m_bSaveAndValidate) value = -1;
  int index = 0;
  for (const auto& radio : group) {
    if (dx.m_bSaveAndValidate) {
      if (dx.Port()->GetCheck(radio.id) != 0) value = index;
    } else {
      dx.Port()->SetCheck(radio.id, index == value ? 1 : 0);
    }
    ++index;
  }
}

}  // namespace ui
