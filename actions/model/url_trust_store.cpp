/*
 * Keeps a process-wide list of extra certificates and adds them to each new OpenSSL store on top
 * of the default paths. The list holds one reference per entry, and one mutex covers adding,
 * clearing and building.
 */
#include "actions/model/url_trust_store.h"

#include <mutex>
#include <vector>

namespace Orrin::AppEngine::ModelActions {

namespace {

struct STrusted
{
    std::mutex mutex;
    std::vector<X509*> certificates;
    ~STrusted()
    {
        for (X509* certificate : certificates)
            X509_free(certificate);
    }
};

STrusted& Trusted()
{
    // Constructed on first use, which C++ makes thread-safe; its destructor releases what is still
    // listed.
    static STrusted trusted;
    return trusted;
}

} // namespace

X509_STORE* NewTrustedCertificateStore()
{
    X509_STORE* store = X509_STORE_new();
    if (!store)
        return nullptr;
    X509_STORE_set_default_paths(store);
    STrusted& trusted = Trusted();
    const std::lock_guard<std::mutex> lock(trusted.mutex);
    // The store takes its own reference to each certificate, so clearing the list later doesn't
    // affect stores already built.
    for (X509* certificate : trusted.certificates)
        X509_STORE_add_cert(store, certificate);
    return store;
}

void AddTrustedCertificateForTesting(X509* certificate)
{
    if (!certificate)
        return;
    STrusted& trusted = Trusted();
    const std::lock_guard<std::mutex> lock(trusted.mutex);
    // The list shares the object by reference count, so the caller keeps its own reference and
    // must still free it.
    X509_up_ref(certificate);
    trusted.certificates.push_back(certificate);
}

void ClearTrustedCertificatesForTesting()
{
    STrusted& trusted = Trusted();
    const std::lock_guard<std::mutex> lock(trusted.mutex);
    for (X509* certificate : trusted.certificates)
        X509_free(certificate);
    // Without this the destructor would release the same references again.
    trusted.certificates.clear();
}

} // namespace Orrin::AppEngine::ModelActions
