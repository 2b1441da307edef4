/*
 * Decides whether an address may go to the desktop, and in what form. OpenableAddress tests the
 * scheme and the characters, returns web addresses as they are, and rebuilds a mailto address from
 * the parts SplitMailtoQuery keeps. IsOpenableAddress asks the same function, so the two answers
 * cannot differ.
 */
#include "platform/Shell.h"

#include <cctype>

namespace glimmer {
namespace {

std::string Lower(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A query key as the mail program reads it: percent escapes decoded, any case.
std::string DecodedKey(std::string_view key) {
  std::string out;
  for (size_t i = 0; i < key.size(); ++i) {
    // An escape needs two hex digits inside the key; anything else is copied as written.
    // "%41ttach" decodes to "Attach" and is then lowered, so an escaped name is judged like a
    // plain one.
    if (key[i] == '%' && i + 2 < key.size() && HexValue(key[i + 1]) >= 0 && HexValue(key[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(key[i + 1]) * 16 + HexValue(key[i + 2]));
      i += 2;
    } else {
      out += key[i];
    }
  }
  return Lower(out);
}

bool IsKeptMailtoField(std::string_view key) {
  const std::string k = DecodedKey(key);
  return k == "to" || k == "cc" || k == "subject" || k == "body";
}

}  // namespace

MailtoFields SplitMailtoQuery(std::string_view address) {
  MailtoFields fields;
  const size_t hash = address.find('#');
  // The fragment goes first, so a '?' behind '#' starts no query. Without '#', hash is npos and
  // substr keeps the whole address.
  const std::string_view withoutFragment = address.substr(0, hash);
  const size_t q = withoutFragment.find('?');
  fields.Recipients = std::string(withoutFragment.substr(0, q));
  if (q == std::string_view::npos) return fields;
  std::string_view query = withoutFragment.substr(q + 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    if (!part.empty()) {
      // A part without '=' is all key, since find then returns npos.
      const std::string_view key = part.substr(0, part.find('='));
      (IsKeptMailtoField(key) ? fields.Kept : fields.Dropped).emplace_back(part);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return fields;
}

std::optional<std::string> OpenableAddress(std::string_view address) {
  size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string scheme = Lower(address.substr(0, colon));
  std::string_view rest = address.substr(colon + 1);
  // Checks the whole address, scheme included. The unsigned cast keeps UTF-8 bytes from 0x80 up
  // from counting as negative, and so as control characters.
  for (char c : address) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  }
  if (scheme == "mailto") {
    if (rest.empty()) return std::nullopt;
    // Mail programs honour more than the message's fields (attach= would
    // send the user's files): only to, cc, subject and body pass.
    const MailtoFields fields = SplitMailtoQuery(address);
    // Recipients still starts with the scheme, because the whole address was split.
    // "mailto:a?attach=f&cc=b#x" becomes "mailto:a?cc=b".
    std::string kept = fields.Recipients;
    for (size_t i = 0; i < fields.Kept.size(); ++i) kept += (i == 0 ? "?" : "&") + fields.Kept[i];
    return kept;
  }
  if ((scheme == "http" || scheme == "https") && rest.size() > 2 && rest.substr(0, 2) == "//") {
    return std::string(address);
  }
  return std::nullopt;
}

bool IsOpenableAddress(std::string_view address) { return OpenableAddress(address).has_value(); }

}  // namespace glimmer
