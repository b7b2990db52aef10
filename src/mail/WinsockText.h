#pragma once

#include <QAbstractSocket>
#include <QString>

// The socket error codes and texts the mail window shows, in the numbering users of Winsock
// know ("[10061] Connection refused").
namespace winsock {

// "[code] text" for a known code, "Error #" + code otherwise.
QString errorText(int code);

// The Winsock code of a Qt socket error. `detail` (the socket's errorString) tells apart the
// causes Qt folds into one error, such as an unreachable host and an unreachable network.
int errorCode(QAbstractSocket::SocketError error, const QString &detail);

} // namespace winsock
