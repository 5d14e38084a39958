import { iconProps } from "../icon-props";

// An eight-toothed gear around a small circle.
const gear =
  "M19.3 13.2L21.4 14.6L20.5 16.8L18 16.3L16.3 18L16.8 20.5L14.6 21.4L13.2 19.3L10.8 19.3L9.4 21.4L7.2 20.5L7.7 18L6 16.3L3.5 16.8L2.6 14.6L4.7 13.2L4.7 10.8L2.6 9.4L3.5 7.2L6 7.7L7.7 6L7.2 3.5L9.4 2.6L10.8 4.7L13.2 4.7L14.6 2.6L16.8 3.5L16.3 6L18 7.7L20.5 7.2L21.4 9.4L19.3 10.8Z";

export function SettingsIcon() {
  return (
    <svg {...iconProps}>
      <path d={gear} />
      <circle cx="12" cy="12" r="3.2" />
    </svg>
  );
}
