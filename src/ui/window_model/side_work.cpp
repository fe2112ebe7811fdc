#include <mutex>

#include "ui/progress_texts.hpp"
#include "ui/side_work.hpp"
#include "ui/window_model/window_model.hpp"

namespace quorvel::ui {

WindowModel::Post WindowModel::poster() const {
    return [liveness = liveness_](std::function<void(WindowModel&)> work) {
        onWindowThread([liveness, work = std::move(work)] {
            if (liveness->model == nullptr) return;
            work(*liveness->model);
            liveness->model->notify();
        });
    };
}

void WindowModel::runInBackground(std::function<void()> work) const { startBesideTheWindow(std::move(work)); }

/// The counted text that waits for the window's turn, until a text that is no count is told after it.
struct WindowModel::RunTelling::State {
    struct Waiting {
        std::string text;
    };
    std::mutex lock;
    std::shared_ptr<Waiting> open;
};

WindowModel::RunTelling::RunTelling(Post post) : post_(std::move(post)), state_(std::make_shared<State>()) {}

void WindowModel::RunTelling::operator()(std::function<void(WindowModel&)> work) const {
    {
        // A count told after this is shown after it, not by a turn that comes before it.
        const std::lock_guard hold(state_->lock);
        state_->open.reset();
    }
    post_(std::move(work));
}

void WindowModel::RunTelling::count(std::string text) const {
    std::shared_ptr<State::Waiting> waiting;
    {
        const std::lock_guard hold(state_->lock);
        if (state_->open) {
            state_->open->text = std::move(text);
            return;
        }
        waiting = state_->open = std::make_shared<State::Waiting>(State::Waiting{std::move(text)});
    }
    post_([state = state_, waiting](WindowModel& model) {
        std::string shown;
        {
            const std::lock_guard hold(state->lock);
            if (state->open == waiting) state->open.reset();
            shown = std::move(waiting->text);
        }
        model.showRunStatus(shown);
        if (const auto fraction = ui::progressFraction(shown)) model.progressFraction = fraction;
    });
}

}  // namespace quorvel::ui
