// Stands in for a screen that is not built yet, so the frame around it can be used and tested.
export function PendingScreen({ name }: { name: string }) {
  return <p class="muted">{name}</p>;
}
