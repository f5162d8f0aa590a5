#pragma once

#include <QWidget>

class DagNode;
class FrameSlider;
class PlaybackRate;
class QPushButton;
class QSpinBox;

// The playback bar: start-frame box, timeline, end-frame box, Play, Pause and Stop. It is the
// only thing that moves time: it sets ":Clock0" "f" and pulls the root's "update", which steps
// the simulation to that frame. While playing, a 41 ms timer advances one frame per tick and
// writes the rate that the step and redraw alone would allow to ":Clock0" "efps". Stop starts
// the animation afresh at frame 0 from any frame. The boxes show the clock's range as it is,
// a start before frame 0 (a pre-roll) included.
class ClockEditor : public QWidget {
    Q_OBJECT

public:
    static const int tickMilliseconds = 41;

    explicit ClockEditor(QWidget* parent = nullptr);
    ~ClockEditor() override;

    int currentFrame() const;
    int startFrame() const;
    int endFrame() const;
    // One simulation step straight to frame n, however far it is.
    void setFrame(int n);
    // Reloads the start and end boxes from the clock: after a scene file was read, a command
    // ran, or the window came back to the front.
    void updateFromClock();

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    // The running playback timer's id, 0 when none runs.
    int playbackTimerId() const { return timerId_; }

    FrameSlider* frameSlider() const { return slider_; }
    QSpinBox* startBox() const { return startBox_; }
    QSpinBox* endBox() const { return endBox_; }
    QPushButton* playButton() const { return playButton_; }
    QPushButton* pauseButton() const { return pauseButton_; }
    QPushButton* stopButton() const { return stopButton_; }

    // The rate statistics are one set for the whole program, kept across stops; tests start
    // them afresh here.
    static PlaybackRate& playbackRate();
    static void restartPlaybackStatistics();

signals:
    void repaintglwidget();

public slots:
    void cmdPlay();
    void cmdPause();
    void cmdStop();
    void passrepaintglwidget();
    void setValueStartFrame(int v);
    void setValueEndFrame(int v);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    static DagNode* clock();
    void showRange(DagNode* clockNode);
    void startPlaybackTimer();
    void stopPlaybackTimer();
    void playbackTick();
    static bool windowFrozen();

    FrameSlider* slider_ = nullptr;
    QSpinBox* startBox_ = nullptr;
    QSpinBox* endBox_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    int timerId_ = 0;
    bool playing_ = false;
    bool paused_ = false;
};
