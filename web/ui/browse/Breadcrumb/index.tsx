// Where the user is inside a vault or list tree, with small add buttons beside it.
import type { ComponentChildren } from "preact";
import { FolderPlusIcon } from "../../icons";

export interface Crumb {
  id: string;
  label: string;
}

export interface CrumbAction {
  label: string;
  title?: string;
  onClick: () => void;
}

export interface BreadcrumbProps {
  trail: readonly Crumb[];
  onGo: (id: string) => void;
  lead?: ComponentChildren;
  actions?: readonly CrumbAction[];
}

export function Breadcrumb({ trail, onGo, lead, actions = [] }: BreadcrumbProps) {
  const last = trail.length - 1;
  return (
    <nav class="crumbs" aria-label="Where you are">
      <ol>
        {lead !== undefined && lead !== null && <li>{lead}</li>}
        {trail.map((crumb, index) => (
          <li key={crumb.id}>
            {index === last ? (
              <span aria-current="page">{crumb.label}</span>
            ) : (
              <button type="button" class="link" onClick={() => onGo(crumb.id)}>
                {crumb.label}
              </button>
            )}
          </li>
        ))}
      </ol>
      {actions.length > 0 && (
        <span>
          {actions.map((action) => (
            <button
              key={action.label}
              type="button"
              class="crumb-add"
              aria-label={action.label}
              title={action.title ?? action.label}
              onClick={action.onClick}
            >
              <FolderPlusIcon />
            </button>
          ))}
        </span>
      )}
    </nav>
  );
}
