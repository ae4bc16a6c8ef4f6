// Lesson data for the tutorials.
window.tutorialData = window.tutorialData || [];
