#include "VerbCommand.h"

#include "acquisition/ImportPipeline.h"

#include <QFileInfo>

VerbCommand VerbCommand::parse(const QString &text)
{
    VerbCommand cmd;
    if (text.startsWith(QStringLiteral("NV"))) {
        cmd.plugIn = true;
        cmd.action = Action::Play;
        cmd.categoryName = Categories::kNetscapeDefault;
        const QString rest = text.mid(2);
        const qsizetype bracket = rest.indexOf('[');
        if (bracket <= 0 || rest.size() <= 2)
            return cmd;
        cmd.wellFormed = true;
        cmd.filePath = rest.left(bracket);
        cmd.sourceText = rest.mid(bracket + 1).trimmed();
        cmd.titleName = cmd.sourceText.mid(cmd.sourceText.lastIndexOf('/') + 1);
        return cmd;
    }

    cmd.wellFormed = true;
    if (text.startsWith('/')) {
        cmd.filePath = text;
        cmd.action = Action::Play;
    } else {
        cmd.filePath = text.mid(1);
        const QChar verb = text.isEmpty() ? QChar() : text.front();
        if (verb == 'P' || verb == 'O')
            cmd.action = Action::Play;
        else if (verb == 'M')
            cmd.action = Action::Mail;
        else
            cmd.action = Action::AddOnly;
    }
    // The title and the origin are stored text: a name that is not UTF-8 reads as
    // Windows-1252, the same on every import, so the title is found by its origin again.
    cmd.titleName = storedText(QFileInfo(cmd.filePath).fileName());
    cmd.sourceText = storedText(cmd.filePath);
    cmd.categoryName =
        cmd.action == Action::Mail ? Categories::kEmailDefault : Categories::kWindowsDefault;
    return cmd;
}
