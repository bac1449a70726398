#pragma once
// A network provider that plays back what a test declares: the entries of each
// container, how many of them each successive batch delivers, and failures at the
// open, at the k-th batch or at the close. It counts opens and closes so that a
// test can check that every handle was closed exactly once.
//
// With one provider installed, the top level is its topLevel() container, failures
// and all. With several, WNetOpenEnumA gathers their records into one batch and
// leaves out a provider whose top level fails.

#include "platform/smb/NetworkProvider.h"

#include <functional>
#include <map>

namespace smb {

class ScriptedNetwork final : public NetworkProvider {
public:
    struct Container {
        std::vector<NetEntry> entries;
        // Entries per successive batch; the last size repeats. Empty: all in one.
        std::vector<std::size_t> batchSizes;
        DWORD openError = 0;
        std::size_t failAtBatch = 0; // 1 for the first fetch; 0: never
        DWORD batchError = ERROR_UNEXP_NET_ERR;
        DWORD closeError = 0;
    };

    explicit ScriptedNetwork(AnsiString name = "Scripted Network");

    AnsiString name() const override { return m_name; }
    NetOpenResult open(const NetQuery& query) override;

    // The containers a test fills. At first the top level holds this provider's
    // own record and nothing else is known: opening an undeclared container fails
    // with ERROR_BAD_NETPATH.
    Container& topLevel() { return m_top; }
    Container& containers() { return m_containers; }                    // of the provider record
    Container& workgroup(const AnsiString& name) { return m_workgroups[name]; }
    Container& computer(const AnsiString& remoteName);                    // "\\NAME"

    // This provider's record as the top level delivers it.
    NetEntry providerEntry() const;
    static NetEntry workgroupEntry(const AnsiString& name, const AnsiString& provider);
    static NetEntry computerEntry(const AnsiString& name, const AnsiString& comment,
                                  const AnsiString& provider);
    static NetEntry shareEntry(const AnsiString& computer, const AnsiString& share,
                               DWORD type, const AnsiString& provider);

    struct Counters {
        int openCalls = 0;  // every call, failed ones too
        int opens = 0;      // successful
        int closeCalls = 0; // every close of an opened enumeration
        int closes = 0;     // successful
        int batches = 0;    // fetches of any result
        int live() const { return opens - closeCalls; }
    };
    const Counters& counters() const { return *m_counters; }
    // The queries of every open, in order.
    const std::vector<NetQuery>& queries() const { return m_queries; }
    // Called at every open, before it answers: what the window shows while the
    // network is being read.
    std::function<void(const NetQuery&)> onOpen;

private:
    AnsiString m_name;
    Container m_top;
    Container m_containers;
    std::map<AnsiString, Container> m_workgroups;
    std::map<AnsiString, Container> m_computers;
    std::shared_ptr<Counters> m_counters = std::make_shared<Counters>();
    std::vector<NetQuery> m_queries;
};

} // namespace smb
