// The certificates that HTTPS requests of the URL loading action trust: the
// system's store, plus those a test adds for its own loopback server. Skins
// have no way to reach these functions.
#pragma once

#include <openssl/x509.h>

namespace Orrin::AppEngine::ModelActions {

// A new store (the caller's, or the HTTP client's once handed over) with the
// system's default certificates and every certificate added below.
X509_STORE* NewTrustedCertificateStore();

// For tests: trusts the certificate (copied) from now on, until cleared.
void AddTrustedCertificateForTesting(X509* certificate);
void ClearTrustedCertificatesForTesting();

} // namespace Orrin::AppEngine::ModelActions
