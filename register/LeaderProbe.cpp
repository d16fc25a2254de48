/*
 * Sends one HTTP request to each host in parallel and reports, per host, a status or the reason
 * there is none. Endpoints are checked, turned into URLs and handed to one libcurl multi handle. A
 * loop drives the transfers until none is running, then the finished ones are matched back to
 * their slots by index.
 */
#include "register/LeaderProbe.h"

#include <QRegularExpression>

#include "register/CurlApi.h"

#include <memory>
#include <vector>

namespace rpt::reg {
namespace {

// The body is not needed: the status says it all. A bounded read keeps a stray server harmless.
size_t discard(char*, size_t size, size_t count, void* seen) {
    size_t& total = *static_cast<size_t*>(seen);
    total += size * count;
    // Returning less than the size offered makes libcurl abort the transfer with a write error, so
    // the answer then carries an error and no status. A total of 1048576 bytes still passes; one
    // more stops it.
    return total > 1 << 20 ? 0 : size * count;
}

QByteArray urlOf(const QString& endpoint) {
    QString base = endpoint;
    if (!base.startsWith(QLatin1String("http://")) && !base.startsWith(QLatin1String("https://")))
        base.prepend(QStringLiteral("http://"));
    while (base.endsWith(u'/')) base.chop(1);
    return (base + QStringLiteral("/primary")).toUtf8();
}

struct EasyDeleter {
    void operator()(CURL* h) const { cu::curl_easy_cleanup(h); }
};

}  // namespace

bool validRestEndpoint(const QString& endpoint) {
    static const QRegularExpression re(
        QStringLiteral("^(https?://)?([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\]):[0-9]{1,5}/?$"));
    return re.match(endpoint).hasMatch();
}

QList<RestAnswer> askPrimary(const QStringList& endpoints, int timeoutMs) {
    QList<RestAnswer> answers(endpoints.size());
    CURLM* multi = cu::load() ? cu::curl_multi_init() : nullptr;
    if (!multi) {
        for (RestAnswer& a : answers) a.error = QStringLiteral("libcurl");
        return answers;
    }
    std::vector<std::unique_ptr<CURL, EasyDeleter>> handles;
    // Sized once before the loop: libcurl keeps pointers to these elements, so the vector must not
    // grow while transfers run.
    std::vector<size_t> seen(endpoints.size(), 0);
    std::vector<QByteArray> urls;
    urls.reserve(endpoints.size());
    for (qsizetype i = 0; i < endpoints.size(); ++i) {
        urls.push_back(urlOf(endpoints[i]));
        // A malformed endpoint is never asked (it could name another scheme or a path).
        CURL* h = validRestEndpoint(endpoints[i]) ? cu::curl_easy_init() : nullptr;
        handles.emplace_back(h);
        if (!h) {
            answers[i].error = QStringLiteral("invalid endpoint");
            continue;
        }
        cu::curl_easy_setopt(h, CURLOPT_URL, urls.back().constData());
        cu::curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        cu::curl_easy_setopt(h, CURLOPT_NOPROXY, "*");  // the hosts' own endpoints, never a proxy
        cu::curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        cu::curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(timeoutMs));
        cu::curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
        cu::curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        cu::curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
        cu::curl_easy_setopt(h, CURLOPT_WRITEDATA, &seen[size_t(i)]);
        // Messages arrive in order of completion, so each handle carries the index of its answer.
        cu::curl_easy_setopt(h, CURLOPT_PRIVATE, reinterpret_cast<char*>(i));
        cu::curl_multi_add_handle(multi, h);
    }
    int running = 0;
    do {
        if (cu::curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (running) cu::curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    } while (running);
    int left = 0;
    while (CURLMsg* m = cu::curl_multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        char* p = nullptr;
        cu::curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &p);
        RestAnswer& a = answers[reinterpret_cast<qsizetype>(p)];
        if (m->data.result == CURLE_OK)
            cu::curl_easy_getinfo(m->easy_handle, CURLINFO_RESPONSE_CODE, &a.status);
        else
            a.error = QString::fromUtf8(cu::curl_easy_strerror(m->data.result));
    }
    // A handle must leave the multi handle before its own cleanup, and the multi handle goes last.
    for (auto& h : handles)
        if (h) cu::curl_multi_remove_handle(multi, h.get());
    handles.clear();
    cu::curl_multi_cleanup(multi);
    return answers;
}

}  // namespace rpt::reg
