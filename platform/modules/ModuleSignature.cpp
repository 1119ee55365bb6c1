#include "platform/modules/ModuleSignature.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "platform/base/Errors.h"
#include "platform/modules/ByteFields.h"

namespace modules {
namespace {

constexpr char kMagic[8] = {'V', 'L', 'M', 'D', 'S', 'I', 'G', 'N'};
constexpr size_t kMaxName = 255;

static_assert(kPublicKeySize == crypto_sign_PUBLICKEYBYTES);
static_assert(kSecretKeySize == crypto_sign_SECRETKEYBYTES);
static_assert(kSignatureSize == crypto_sign_BYTES);
static_assert(kModuleDigestSize == crypto_hash_sha256_BYTES);

}  // namespace

ModuleDigest DigestOfModule(std::span<const uint8_t> bytes) {
    ModuleDigest digest{};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return digest;
}

SignatureCheck CheckSignatureFile(std::span<const uint8_t> file, std::span<const uint8_t, kPublicKeySize> key,
                                  ModuleStatement& out) {
    fields::Reader reader(file);
    std::span<const uint8_t> magic, name, digest, signature;
    uint32_t version = 0;
    uint16_t nameSize = 0;
    uint64_t build = 0;
    if (!reader.Take(sizeof kMagic, magic) || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0 ||
        !reader.Uint(4, version) || version == 0) {
        return SignatureCheck::Malformed;
    }
    if (version > kSignatureFormatVersion) return SignatureCheck::LaterVersion;
    if (!reader.Uint(2, nameSize) || nameSize == 0 || nameSize > kMaxName || !reader.Take(nameSize, name) ||
        !reader.Uint(8, build) || !reader.Take(kModuleDigestSize, digest)) {
        return SignatureCheck::Malformed;
    }
    const size_t signedSize = reader.Position();
    if (!reader.Take(kSignatureSize, signature) || !reader.AtEnd()) return SignatureCheck::Malformed;
    if (sodium_init() < 0 ||
        crypto_sign_verify_detached(signature.data(), file.data(), signedSize, key.data()) != 0) {
        return SignatureCheck::Forged;
    }
    out.moduleName.assign(name.begin(), name.end());
    out.build = build;
    std::copy(digest.begin(), digest.end(), out.digest.begin());
    return SignatureCheck::Ok;
}

std::vector<uint8_t> WriteSignatureFile(const ModuleStatement& statement, std::span<const uint8_t> secretKey) {
    if (statement.moduleName.empty() || statement.moduleName.size() > kMaxName) {
        throw InvalidArgumentError("moduleName", "A module name must have 1 to 255 bytes.");
    }
    if (secretKey.size() != kSecretKeySize) {
        throw InvalidArgumentError("secretKey", "A module signing key must be 64 bytes.");
    }
    if (sodium_init() < 0) throw InvalidOperationError("The signature library failed to start.");
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    fields::PutUint(out, kSignatureFormatVersion, 4);
    fields::PutUint(out, statement.moduleName.size(), 2);
    out.insert(out.end(), statement.moduleName.begin(), statement.moduleName.end());
    fields::PutUint(out, statement.build, 8);
    out.insert(out.end(), statement.digest.begin(), statement.digest.end());
    const size_t signedSize = out.size();
    out.resize(signedSize + kSignatureSize);
    crypto_sign_detached(out.data() + signedSize, nullptr, out.data(), signedSize, secretKey.data());
    return out;
}

}  // namespace modules
