#pragma once
// The host's network card scan. The host installs its server with SetInstance; until then a
// server that only remembers the work mode answers.

class CUDPServer {
public:
    virtual ~CUDPServer() = default;

    // The installed server; never null.
    static CUDPServer* GetInstance();
    // Installs the host's server (null restores the default). The caller keeps ownership.
    static void SetInstance(CUDPServer* pServer);

    // true: the scan runs; false: it pauses.
    virtual void SetWorkMode(bool bWork);
    virtual bool GetWorkMode() const;

private:
    bool m_bWork = true;
};
