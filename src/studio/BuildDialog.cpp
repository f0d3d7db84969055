/*
 * A dialog that builds the open project into a screen-saver file through PackageBuild and then
 * offers to install it. Start hands the builder the project's current text and folder; Progress
 * signals reach Show, which switches the bar between photo steps and packed bytes, and Finished
 * re-enables Build, records the built path and enables Install on success. While the builder runs,
 * Close reads Cancel and reject cancels instead of closing. Install picks the host from the
 * session, calls InstallScreenSaver and shows its report in a message box and the status line.
 */
#include "studio/BuildDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <sstream>

#include "glimmer-pack/Install.h"
#include "glimmer-pack/SaverHost.h"

#include "studio/PackageBuild.h"
#include "studio/project/Project.h"

namespace glimmer::studio {

namespace {

// The file name a title suggests: lower-case letters, digits and '-'.
QString FileNameOf(const QString& title) {
    // Runs of any other character collapse to one '-' and trailing ones are cut, e.g. "My Saver!"
    // gives "my-saver"; a title with no ASCII letters or digits gives "screen-saver".
    QString name;
    for (const QChar c : title.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            name += c;
        } else if (!name.endsWith(QLatin1Char('-'))) {
            name += QLatin1Char('-');
        }
    }
    while (name.endsWith(QLatin1Char('-'))) {
        name.chop(1);
    }
    return name.isEmpty() ? QStringLiteral("screen-saver") : name;
}

QString Megabytes(std::int64_t bytes) {
    // Bytes in mebibytes with one decimal, e.g. 1572864 gives "1.5".
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

}  // namespace

BuildDialog::BuildDialog(Project& project, QWidget* parent) : QDialog(parent), Owner(project) {
    setWindowTitle(tr("Build Screen Saver"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The default output sits in the project's folder, named from the Title field.
    Output = new QLineEdit(
        QDir(Owner.Folder())
            .filePath(
                FileNameOf(Owner.Field(Section::Texts, -1, QStringLiteral("Title")).toString())),
        this);
    Output->setObjectName(QStringLiteral("Output"));
    form->addRow(tr("&File"), Output);
    MaxSize = new QComboBox(this);
    // Each item's data is the size limit; the first's invalid QSize means no limit, which Start
    // then leaves off the request.
    MaxSize->addItem(tr("as they are"), QSize());
    for (const QSize size : {QSize(1920, 1080), QSize(2560, 1440), QSize(3840, 2160)}) {
        MaxSize->addItem(tr("at most %1 × %2").arg(size.width()).arg(size.height()), size);
    }
    // Index 3 is the 3840 × 2160 limit, the default choice.
    MaxSize->setCurrentIndex(3);
    form->addRow(tr("&Photos"), MaxSize);
    layout->addLayout(form);
    Bar = new QProgressBar(this);
    layout->addWidget(Bar);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setWordWrap(true);
    Status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Status);
    auto* buttons = new QDialogButtonBox(this);
    BuildButton = buttons->addButton(tr("&Build"), QDialogButtonBox::AcceptRole);
    BuildButton->setDefault(true);
    InstallButton = buttons->addButton(tr("&Install"), QDialogButtonBox::ActionRole);
    InstallButton->setEnabled(false);
    CloseButton = buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    Builder = new PackageBuild(this);
    connect(Builder, &PackageBuild::Progress, this, &BuildDialog::Show);
    connect(Builder, &PackageBuild::Finished, this, &BuildDialog::Finished);
    connect(BuildButton, &QPushButton::clicked, this, &BuildDialog::Start);
    connect(InstallButton, &QPushButton::clicked, this, &BuildDialog::Install);
    connect(CloseButton, &QPushButton::clicked, this, &BuildDialog::reject);
    resize(520, sizeHint().height());
}

BuildDialog::~BuildDialog() = default;

void BuildDialog::Start() {
    if (Builder->Running()) {
        return;
    }
    pack::BuildRequest request;
    // Building holds the target until Finished; Built is cleared so no older result stays
    // installable.
    Building = Output->text();
    Built.clear();
    request.Output = Building.toStdString();
    // Files the user added from other folders are theirs to pack.
    request.AllowOutside = true;
    if (const QSize size = MaxSize->currentData().toSize(); size.isValid()) {
        request.Photos.MaxSize = size;
    }
    // The project as it stands, unsaved edits too.
    if (!Builder->Start(Owner.Text(), Owner.Folder(), request)) {
        // If the builder refuses to start, the dialog stays as it was, with Build still enabled.
        return;
    }
    BuildButton->setEnabled(false);
    InstallButton->setEnabled(false);
    CloseButton->setText(tr("&Cancel"));
    // Range 0..0 makes the bar busy until the first progress step sets a real range.
    Bar->setRange(0, 0);
    Status->setText(tr("Checking the files…"));
}

void BuildDialog::Show(const pack::BuildStep& step) {
    // Steps arriving once the build has stopped are ignored, so they cannot overwrite the status
    // Finished wrote.
    if (!Builder->Running()) {
        return;
    }
    // A step with an Action is a photo step, shown as photo n of m; others report packing in
    // thousandths of the bytes, e.g. 30 of 120 MB gives 250, and zero bytes give 0.
    if (!step.Action.empty()) {
        Bar->setRange(0, static_cast<int>(step.Photos));
        Bar->setValue(static_cast<int>(step.Photo));
        Status->setText(tr("Photo %1 of %2: %3")
                            .arg(step.Photo)
                            .arg(step.Photos)
                            .arg(QString::fromStdString(step.Action)));
        return;
    }
    Bar->setRange(0, 1000);
    Bar->setValue(step.Bytes > 0 ? static_cast<int>(step.Packed * 1000 / step.Bytes) : 0);
    Status->setText(tr("Packing %1 files: %2 of %3 MB")
                        .arg(step.Files)
                        .arg(Megabytes(step.Packed), Megabytes(step.Bytes)));
}

void BuildDialog::Finished(bool ok, const QString& message) {
    // Range 0..1 ends the busy state: full on success, empty on failure.
    Bar->setRange(0, 1);
    Bar->setValue(ok ? 1 : 0);
    Status->setText(message);
    BuildButton->setEnabled(true);
    // Install installs this file, whatever the File field says by then.
    Built = ok ? Building : QString();
    InstallButton->setEnabled(ok);
    CloseButton->setText(tr("&Close"));
}

void BuildDialog::reject() {
    // While building, Close is Cancel (and so is Escape).
    if (Builder->Running()) {
        Builder->Cancel();
        return;
    }
    QDialog::reject();
}

QString BuildDialog::WhereToFind(pack::SaverHost host) const {
    QString title = Owner.Field(Section::Texts, -1, QStringLiteral("Title")).toString();
    if (title.isEmpty()) {
        title = QFileInfo(Built).fileName();
    }
    // Hosts other than XScreenSaver and Idle get the general desktop-settings hint.
    switch (host) {
        case pack::SaverHost::XScreenSaver:
            return tr("Open XScreenSaver's settings (Screensaver in your desktop's menu, or "
                      "xscreensaver-settings) and choose “%1” in its list.")
                .arg(title);
        case pack::SaverHost::Idle:
            return tr("glimmer-idle shows “%1” when the session has been idle for a while; "
                      "glimmer-idle --status tells how it watches.")
                .arg(title);
        default:
            return tr("Choose “%1” in your desktop's screen saver settings.").arg(title);
    }
}

void BuildDialog::Install() {
    pack::InstallRequest request;
    request.File = Built.toStdString();
    // The host is chosen here, as install's own choice would be, so that the message can say
    // where the user finds the saver.
    const pack::HostChoice host = pack::ChooseHost(pack::ReadSessionFacts());
    // The same host value feeds the install, DaemonName and WhereToFind, so the message names the
    // host the saver went to.
    request.Host = host.Host;
    // install tells where it put the saver; the studio shows that line.
    std::ostringstream said;
    // The install writes its report into said, which the status line and the box both show,
    // trimmed.
    const auto installed = pack::InstallScreenSaver(request, said);
    auto* box = new QMessageBox(this);
    // open() returns at once and the box deletes itself when closed, so nothing here keeps it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(tr("Install Screen Saver"));
    if (!installed) {
        box->setIcon(QMessageBox::Warning);
        // On failure only the error detail is shown, and the status line keeps the build's
        // message.
        box->setText(QString::fromStdString(installed.Error().Detail));
    } else {
        const QString message =
            tr("Installed for %1. %2")
                .arg(QString::fromUtf8(pack::DaemonName(host.Host).data(),
                                       static_cast<qsizetype>(pack::DaemonName(host.Host).size())),
                     WhereToFind(host.Host));
        Status->setText(QString::fromStdString(said.str()).trimmed() + QLatin1Char('\n') + message);
        box->setIcon(QMessageBox::Information);
        box->setText(message + QStringLiteral("\n\n") +
                     QString::fromStdString(said.str()).trimmed());
    }
    box->open();
    // The path may be wanted elsewhere: the text can be selected and copied. (Set once shown:
    // showing applies the style's flags.)
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

}  // namespace glimmer::studio
