#pragma once
// Account passwords at rest: salted Argon2id strings ("$argon2id$v=19$m=...") from libsodium.
// Rows written by other systems may still hold a plain-text password; those are compared
// exactly as stored and replaced by a hash once their owner signs in.
#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace app::password {

// True when the value holds no password at all (empty or only white space, Unicode spaces such
// as U+00A0 included): "set up a password".
bool is_blank(std::string_view value);

// True when the stored value is one of our hashes rather than a legacy plain-text password.
bool is_hash(std::string_view stored);

// The value to store for a password given by a client: its hash, or the value unchanged when it
// is blank (so the account keeps asking for a password to be set up).
platform::Result<std::string> for_storage(std::string_view given);

// Whether `given` is the password behind `stored`: a hash check for our hashes (constant time),
// an exact byte comparison for a legacy plain-text value.
bool matches(std::string_view stored, std::string_view given);

// True when a stored value that just matched should be written again: legacy plain text, or a
// hash made with other limits than the current ones.
bool needs_rehash(std::string_view stored);

}  // namespace app::password
