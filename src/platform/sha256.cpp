#include "platform/sha256.hpp"

// The newer interface starts OpenSSL's providers and reads its configuration, which takes longer than a conversion.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace quorvel {

std::array<uint8_t, 32> sha256(ByteView data) {
    SHA256_CTX context;
    SHA256_Init(&context);
    SHA256_Update(&context, data.data(), data.size());
    std::array<uint8_t, 32> digest{};
    SHA256_Final(digest.data(), &context);
    return digest;
}

}  // namespace quorvel
