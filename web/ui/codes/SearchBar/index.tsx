// The search field of the Codes tab and the button that opens or closes the add panel.
export interface SearchBarProps {
  search: string;
  onSearch: (text: string) => void;
  adding: boolean;
  onToggle: () => void;
}

function MagnifierIcon() {
  return (
    <svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" aria-hidden="true" focusable="false">
      <circle cx="11" cy="11" r="6.5" />
      <path d="M20 20l-4-4" />
    </svg>
  );
}

export function SearchBar({ search, onSearch, adding, onToggle }: SearchBarProps) {
  return (
    <div class="auth-bar">
      <label class="auth-search">
        <MagnifierIcon />
        <input
          type="search"
          aria-label="Search codes"
          placeholder="Search your accounts"
          value={search}
          onInput={(event) => onSearch(event.currentTarget.value)}
        />
      </label>
      <button type="button" class={adding ? "secondary" : undefined} onClick={onToggle}>
        {adding ? "Close" : "Add accounts"}
      </button>
    </div>
  );
}
