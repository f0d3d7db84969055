// The desktop's idle interface as glimmer-idle sees it: a notice when the user has given no input
// for the idle time, and one when input comes again. One implementation per interface; the
// daemon makes the one that ChooseIdleSource picked. All live on the daemon's one thread.
#pragma once

#include <QObject>
#include <chrono>
#include <string>

namespace glimmer::idle {

class IdleSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts watching with idleTime, or with a new idleTime when already watching (the user
    // counts as active again then). False with Problem() set when the interface does not answer.
    virtual bool Watch(std::chrono::milliseconds idleTime) = 0;

    const std::string& Problem() const { return ProblemText; }

signals:
    // Emitted once per idle period, then ActivityResumed once the user is back.
    void IdleBegan();
    void ActivityResumed();
    // The interface went away (the compositor or the X server ended): the session is over.
    void Lost();

protected:
    std::string ProblemText;
};

}  // namespace glimmer::idle
