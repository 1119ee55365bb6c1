#pragma once

// Signs module bytes the way the build's tool does, but with any name and
// build number, so tests can make the signature files a tampered download
// would carry.

#include <sodium.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/modules/ModuleRuntime.h"
#include "platform/modules/ModuleSignature.h"

namespace moduletest {

class TestSigner {
public:
    // A key pair of the test's own.
    TestSigner() : secret_(modules::kSecretKeySize) {
        if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
        std::vector<uint8_t> unused(modules::kPublicKeySize);
        crypto_sign_keypair(unused.data(), secret_.data());
    }
    // A key pair given by its secret half (libsodium's 64-byte form), such as
    // the build's own.
    explicit TestSigner(std::vector<uint8_t> secret) : secret_(std::move(secret)) {
        if (secret_.size() != modules::kSecretKeySize) throw std::runtime_error("no signing key");
    }

    std::vector<uint8_t> Sign(std::span<const uint8_t> bytes, const std::string& name, uint64_t build) const {
        return modules::WriteSignatureFile({name, build, modules::DigestOfModule(bytes)}, secret_);
    }

    std::vector<uint8_t> PublicKey() const {
        std::vector<uint8_t> key(modules::kPublicKeySize);
        crypto_sign_ed25519_sk_to_pk(key.data(), secret_.data());
        return key;
    }
    void Trust() const { modules::ModuleRuntime::Instance().TrustPublicKey(PublicKey()); }

private:
    std::vector<uint8_t> secret_;
};

}  // namespace moduletest
