#pragma once
// The credentials dialog (user name and password) as non-GUI code calls it: the reader libraries ask for a login
// or for the password of a signature through the export/import manager's host table. An installed handler shows
// it: the Qt dialog in the program, a scripted handler in tests and headless runs. Without a handler nothing can
// be entered.
//
// Passwords travel as UTF-8 in a TPassword, which wipes its bytes when it goes; they are never logged.

#include "core/Manager.h"

#include <QByteArray>
#include <QString>

namespace kivo {

struct TCredentialsRequest {
    QString Title;
    QString PresetUser; // the user name the dialog starts with; may be empty
};

class TPassword {
public:
    TPassword() = default;
    ~TPassword() { Clear(); }
    TPassword(const TPassword&) = delete;
    TPassword& operator=(const TPassword&) = delete;

    // Takes the text and wipes the caller's copy of it.
    void Take(QString& text);
    const QByteArray& Utf8() const { return m_utf8; }
    bool IsEmpty() const { return m_utf8.isEmpty(); }
    void Clear();

private:
    QByteArray m_utf8;
};

// Overwrites the characters of a text with zeros (the text keeps its length).
void WipeText(QString& text);

class ICredentialsHandler {
public:
    virtual ~ICredentialsHandler() = default;
    // Shows the dialog modally; true with the user name and the password entered, false when cancelled.
    virtual bool AskCredentials(const TCredentialsRequest& request, QString& user, TPassword& password) = 0;
};

// The holder of the handler, installed by the widget layer (nothing installed: nothing can be entered); tests use
// TScopedInstall on it.
TManagerInstance<ICredentialsHandler>& CredentialsHandlerInstance();
ICredentialsHandler* GetCredentialsHandler();

// Through the installed handler; false without one (logged) or when the user cancels. user and password are
// empty then.
bool ZEPAskCredentials(const TCredentialsRequest& request, QString& user, TPassword& password);

} // namespace kivo
