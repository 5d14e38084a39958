// The first line of both unlock forms.

export function UnlockGreeting({ email }: { email: string | null }) {
  return (
    <p>
      Unlock Corvanith for <b>{email}</b>.
    </p>
  );
}
