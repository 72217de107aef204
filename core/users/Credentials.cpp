/*
 * Hands a credentials request to the installed handler and leaves both outputs empty unless it
 * reports success.
 */
#include "core/users/Credentials.h"

#include <QDebug>

#include <sodium.h>

namespace kivo {

void WipeText(QString& text)
{
    // data() detaches a shared text first: what is wiped is this copy, never one that others still read.
    if (!text.isEmpty())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
}

void TPassword::Take(QString& text)
{
    // Clearing first wipes the former password; the assignment alone would release its bytes
    // unwiped.
    Clear();
    m_utf8 = text.toUtf8();
    WipeText(text);
    text.clear();
}

void TPassword::Clear()
{
    // On shared bytes data() would make a copy and wipe only that, so shared bytes are just let
    // go.
    if (!m_utf8.isEmpty() && m_utf8.isDetached())
        sodium_memzero(m_utf8.data(), size_t(m_utf8.size()));
    m_utf8.clear();
}

TManagerInstance<ICredentialsHandler>& CredentialsHandlerInstance()
{
    static TManagerInstance<ICredentialsHandler> instance;
    return instance;
}

ICredentialsHandler* GetCredentialsHandler()
{
    return CredentialsHandlerInstance().Peek();
}

bool ZEPAskCredentials(const TCredentialsRequest& request, QString& user, TPassword& password)
{
    user.clear();
    password.Clear();
    ICredentialsHandler* h = GetCredentialsHandler();
    if (!h) {
        qInfo().noquote() << "[credentials]" << request.Title << ": no dialog available -> cancelled";
        return false;
    }
    if (h->AskCredentials(request, user, password))
        return true;
    // A cancelled handler may have filled in part of the entry.
    user.clear();
    password.Clear();
    return false;
}

} // namespace kivo
