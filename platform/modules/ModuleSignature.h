#pragma once

// The signature file of an updatable module, shipped beside it as
// name + ".dll.bytes.sig". It holds a statement signed with the build's
// Ed25519 key: which module the bytes are, from which build, and the digest
// of the bytes. A signature over the bytes alone would let a module signed
// for one place stand in another's, or an old build stand in a new one's.
//
// Layout, integers little-endian, nothing after the signature:
//   8 bytes   magic "VLMDSIGN"
//   uint32    format version (1)
//   uint16    length of the module's simple name, 1..255
//   bytes     the simple name, UTF-8, as the module names itself
//   uint64    the build number the module was signed for
//   32 bytes  SHA-256 of the whole module file
//   64 bytes  Ed25519 signature of everything above

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace modules {

inline constexpr uint32_t kSignatureFormatVersion = 1;
inline constexpr size_t kPublicKeySize = 32;
inline constexpr size_t kSecretKeySize = 64;
inline constexpr size_t kSignatureSize = 64;
inline constexpr size_t kModuleDigestSize = 32;

using ModuleDigest = std::array<uint8_t, kModuleDigestSize>;

struct ModuleStatement {
    std::string moduleName;
    uint64_t build = 0;
    ModuleDigest digest{};
};

// SHA-256 of a module file.
ModuleDigest DigestOfModule(std::span<const uint8_t> bytes);

enum class SignatureCheck {
    Ok,
    Malformed,     // no signature file of ours, or one cut short or run on
    LaterVersion,  // our magic, but a format this runtime does not know
    Forged,        // well-formed, but not signed by the key
};

// Checks the signature file against the public key and, on success, fills
// `out` with the statement it signs. Nothing of the statement is given out
// unless the signature holds.
SignatureCheck CheckSignatureFile(std::span<const uint8_t> file, std::span<const uint8_t, kPublicKeySize> key,
                                  ModuleStatement& out);

// The signature file of the statement, signed with the secret key (libsodium's
// 64-byte form). Raises an invalid-argument error for a name outside the
// limits or a key of the wrong size.
std::vector<uint8_t> WriteSignatureFile(const ModuleStatement& statement, std::span<const uint8_t> secretKey);

}  // namespace modules
