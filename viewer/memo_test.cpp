// Memos.
