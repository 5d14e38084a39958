// One website of an item: the address, and "Open" for a web address. The link leaves the app: the
// shell hands it to the system browser, and no referrer is sent.
import { FieldRow } from "../FieldRow";

/** Only web addresses get an "Open" link. */
export function opensInBrowser(uri: string): boolean {
  return /^https?:/i.test(uri);
}

export function WebsiteRow({ uri }: { uri: string }) {
  return (
    <FieldRow
      label="Website"
      actions={
        opensInBrowser(uri) && (
          <a href={uri} target="_blank" rel="noreferrer noopener">
            Open
          </a>
        )
      }
    >
      <span class="small">{uri}</span>
    </FieldRow>
  );
}
