#pragma once
// The controller link of one card: its online/offline mode, output ports and the download of
// marking data for offline operation. Links are owned by the device service and stay valid as
// long as it lives; a card that lost its connection hands out no link (CBaseMarker::GetCtlLink
// returns null), and a link kept from before fails its operations (false, progress -4).

class CCtlLink {
public:
    // Download progress readings besides 0..100.
    static constexpr int kProgressOverflow = -1;  // data too large for the card's memory
    static constexpr int kProgressEraseError = -2;
    static constexpr int kProgressWriteError = -3;
    static constexpr int kProgressOtherError = -4;

    virtual ~CCtlLink() = default;

    // True when the card is in offline mode (it marks from its own trigger input). Called with 1.
    virtual bool IsOfflineMode(int nQuery) = 0;
    // Switch to offline / online mode; true when the card accepted the command.
    virtual bool EnterOfflineMode() = 0;
    virtual bool LeaveOfflineMode() = 0;
    // Re-initialise the card after a mode change; true on success.
    virtual bool ReInit() = 0;
    // The further reset after returning online; true on success.
    virtual bool Reset() = 0;
    // Drive output port nPort (0..15) to nLevel (0 or 1); true on success.
    virtual bool SetOutPort(int nPort, int nLevel, int nReserved) = 0;
    // Apply the port settings made after returning online (called with 1); true on success.
    virtual bool ApplyPorts(int nApply) = 0;
    // Prepare the card's memory for a download (called with 1); true on success.
    virtual bool PrepareDownload(int nMode) = 0;
    // Start the download of the data of the next DoMark run with m_nDownload = 1.
    virtual bool StartDownload() = 0;
    // 0..100 while and after a download; kProgress* on failure.
    virtual int GetDownloadProgress() = 0;
};
