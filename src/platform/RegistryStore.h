// RegistryStore: the typed per-user settings store that stands in for the
// current user's registry hive. Keys are backslash paths relative to the
// user's root ("Software\Lumenforge\My Saver"; a leading backslash is
// allowed); key paths and value names compare without regard to ASCII case,
// as in the registry. A value keeps its type: reading a string value as an
// integer, or the reverse, is a RegistryTypeError.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glimmer {

enum class RegistryType { DWord, String };

struct RegistryValue {
  RegistryType Type = RegistryType::DWord;
  uint32_t DWord = 0;
  std::string String;  // bytes as written

  static RegistryValue OfDWord(uint32_t v) { return {RegistryType::DWord, v, {}}; }
  static RegistryValue OfString(std::string s) { return {RegistryType::String, 0, std::move(s)}; }
  bool operator==(const RegistryValue&) const = default;
};

// The store itself failed (cannot open, disk full, ...).
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value exists but has the other type.
class RegistryTypeError : public RegistryError {
 public:
  using RegistryError::RegistryError;
};

using RegistryValues = std::vector<std::pair<std::string, RegistryValue>>;

class RegistryStore {
 public:
  virtual ~RegistryStore() = default;

  // True when the key has been created (a key's ancestors exist with it).
  virtual bool KeyExists(std::string_view key) = 0;
  virtual std::optional<RegistryValue> Read(std::string_view key, std::string_view name) = 0;
  // Creates the key when it does not exist and writes every value, all in
  // one transaction: concurrent writers never lose or interleave a batch.
  virtual void Write(std::string_view key, const RegistryValues& values) = 0;
  // Removes the key, its values and every key below it, in one transaction;
  // a missing key is no error. Stores that cannot delete (test doubles) throw
  // RegistryError.
  virtual void DeleteKey(std::string_view key) {
    throw RegistryError("this settings store cannot forget " + std::string(key));
  }

  // Typed reads: nullopt when the value does not exist, RegistryTypeError
  // when it has the other type.
  std::optional<uint32_t> ReadInteger(std::string_view key, std::string_view name);
  std::optional<std::string> ReadString(std::string_view key, std::string_view name);
  void WriteInteger(std::string_view key, std::string_view name, uint32_t value);
  void WriteString(std::string_view key, std::string_view name, std::string value);

  // Strips leading and trailing backslashes and collapses doubled ones.
  static std::string NormalizeKey(std::string_view key);
  // The key and each of its ancestors, shortest first ("A", "A\B", ...).
  static std::vector<std::string> KeyAndAncestors(std::string_view normalizedKey);
};

}  // namespace glimmer
