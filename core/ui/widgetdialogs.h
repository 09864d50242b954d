#pragma once
// The real windows behind the question seam: the system's message and input box (MsgFrm),
// the standard message box with Spanish buttons, and the file and folder choosers.
// A program installs one at start-up: static bv::WidgetDialogs d; bv::setDialogProvider(&d);

#include "dialogs.h"

class QWidget;

namespace bv {

class WidgetDialogs : public DialogProvider
{
public:
    WidgetDialogs() = default;

    // The database tools' box keeps the design width whatever width factor is asked.
    void setWidthFactorEnabled(bool enabled) { m_widthFactor = enabled; }
    bool widthFactorEnabled() const { return m_widthFactor; }

    int messageBox(MessageRequest &request) override;
    // Text, date ("dd/mm/yyyy") or number (double) typed; an invalid QVariant when cancelled.
    QVariant inputBox(const InputRequest &request) override;
    int standardBox(const StandardRequest &request) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    QString chooseFile(const FileRequest &request) override;

private:
    bool m_widthFactor = true;
};

// Installs a process-wide WidgetDialogs as the seam's provider and returns it.
WidgetDialogs &installWidgetDialogs();

} // namespace bv
