// The register window's master core: when the register refuses a save, the data side's
// reconcile dialog has already told the clerk why, record by record; the core's closing error
// still ends the save (the transaction rolls back, the typed values stay), but is not shown as
// a second box for the same failure.
#pragma once

#include "framework/AppExceptions.h"
#include "framework/data/QelHRCore.h"
#include "platform/data/EDatabaseError.h"

namespace rpt::reg {

class RegisterMasterCore : public THrCore {
public:
    using THrCore::THrCore;
    void ApplyChanges() override {
        toldOnce([this] { THrCore::ApplyChanges(); });
    }
    void ApplyNewRecords() override {
        toldOnce([this] { THrCore::ApplyNewRecords(); });
    }

private:
    template <typename F>
    void toldOnce(F apply) {
        try {
            apply();
        } catch (const EDatabaseError& e) {
            // Only the refusal after the dialogs; a lost connection or a busy register is told
            // by this error alone.
            if (e.message() != ApplyFailedText(objectName())) throw;
            throw EShownError(e.message());
        }
    }
};

}  // namespace rpt::reg
