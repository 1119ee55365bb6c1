// Build-tree tool for updatable modules and precompiled-module metadata:
//   keygen <secret-key-file> <public-key-file>   make a signing key pair once
//   sign <secret-key-file> <file> <signature-file>
//   metadata <simple-name> <library> <metadata-file>
// The secret key stays in the build tree; the public key is written as 64
// hexadecimal digits, the form a host passes to the runtime as its setting.

#include <sodium.h>

#include <cstdio>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/modules/ElfImage.h"
#include "platform/modules/MetadataFile.h"

namespace fs = std::filesystem;

namespace {

// An empty file gives an empty vector, not an error; Sign then refuses an empty key file by its
// size.
std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes beside the target and renames, so a failed run never leaves half a
// key or signature that a later build would trust.
void WriteFile(const fs::path& path, const void* data, size_t size, bool secret = false) {
    // A bare file name has no parent path, so there is no folder to create for it.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    const fs::path temporary = path.string() + ".part";
    {
        // The inner block closes the stream, flushing what it still buffers, before the rename
        // below. Truncation discards a ".part" file left by an aborted run.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
        // The file is still empty here, so the key bytes are written only once its mode is
        // owner-only; the rename keeps that mode.
        if (secret) fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    // The temporary file lies in the target's own folder, so the rename stays on one file system
    // and replaces an existing target in one step.
    fs::rename(temporary, path);
}

// Does nothing when both files exist, so repeated builds keep their key. If either is missing, a
// new pair replaces both, and signatures made with the former secret key no longer verify against
// the new public key.
int KeyGen(const fs::path& secretPath, const fs::path& publicPath) {
    if (fs::exists(secretPath) && fs::exists(publicPath)) return 0;
    uint8_t publicKey[crypto_sign_PUBLICKEYBYTES];
    uint8_t secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    // The secret goes first: if the public file then fails to be written, the next run finds it
    // missing and makes a fresh, matching pair.
    WriteFile(secretPath, secretKey, sizeof secretKey, true);
    sodium_memzero(secretKey, sizeof secretKey);
    // Two digits for each of the 32 key bytes plus the terminating null that sodium_bin2hex
    // writes: 65 characters.
    char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
    sodium_bin2hex(hex, sizeof hex, publicKey, sizeof publicKey);
    std::string text = std::string(hex) + "\n";
    WriteFile(publicPath, text.data(), text.size());
    return 0;
}

int Sign(const fs::path& secretPath, const fs::path& input, const fs::path& output) {
    std::vector<uint8_t> secretKey = ReadFile(secretPath);
    // crypto_sign_detached takes the key as a bare pointer without a length, so a shorter file
    // would make it read past the vector's end.
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES) {
        throw std::runtime_error(secretPath.string() + " is no signing key");
    }
    const std::vector<uint8_t> bytes = ReadFile(input);
    uint8_t signature[crypto_sign_BYTES];
    // The length output may be null because a detached Ed25519 signature has a fixed size of 64
    // bytes.
    crypto_sign_detached(signature, nullptr, bytes.data(), bytes.size(), secretKey.data());
    sodium_memzero(secretKey.data(), secretKey.size());
    WriteFile(output, signature, sizeof signature);
    return 0;
}

int Metadata(const std::string& name, const fs::path& library, const fs::path& output) {
    const std::vector<uint8_t> image = ReadFile(library);
    modules::MetadataFile file{name, modules::BuildIdOfImageFile(image)};
    // The runtime matches metadata to a module by name and build identity, so a file without a
    // build-id is refused here.
    if (file.buildId.empty()) {
        throw std::runtime_error(library.string() + " carries no GNU build-id (link it with --build-id)");
    }
    const std::vector<uint8_t> bytes = modules::WriteMetadataFile(file);
    WriteFile(output, bytes.data(), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // sodium_init returns 1 when the library is already initialised, so only a negative result
        // is a failure.
        if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 3 && args[0] == "keygen") return KeyGen(args[1], args[2]);
        if (args.size() == 4 && args[0] == "sign") return Sign(args[1], args[2], args[3]);
        if (args.size() == 4 && args[0] == "metadata") return Metadata(args[1], args[2], args[3]);
        std::fprintf(stderr,
                     "usage: %s keygen <secret-key> <public-key>\n"
                     "       %s sign <secret-key> <file> <signature>\n"
                     "       %s metadata <simple-name> <library> <metadata-file>\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
}
