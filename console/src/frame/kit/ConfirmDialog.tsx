import { Button, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader } from '@heroui/react';
import type { ReactNode } from 'react';

export interface ConfirmDialogProps {
  isOpen: boolean;
  /** The question, e.g. "删除这个 Webhook？"; it names the dialog. */
  title: string;
  description?: ReactNode;
  /** The confirming button, named for what it does ("删除 Webhook", "停用密钥"), never a bare "确定". */
  confirmLabel: string;
  cancelLabel?: string;
  /** "danger" for destructive actions (the default), "primary" otherwise. */
  tone?: 'danger' | 'primary';
  /** While the action runs the confirming button shows it is busy and cannot be pressed again. */
  isBusy?: boolean;
  onConfirm: () => void;
  /** Cancel, Escape and a click outside all end here. */
  onCancel: () => void;
}

/** Asks before an action: focus stays inside while it is open, Escape cancels, and the confirming button says what it does. */
export function ConfirmDialog({
  isOpen,
  title,
  description,
  confirmLabel,
  cancelLabel = '取消',
  tone = 'danger',
  isBusy = false,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  return (
    <Modal
      isOpen={isOpen}
      onClose={onCancel}
      placement="center"
      size="sm"
      hideCloseButton
      data-kit-visual="confirm-dialog"
    >
      <ModalContent>
        <ModalHeader className="text-medium">{title}</ModalHeader>
        {description ? <ModalBody className="text-small text-default-600">{description}</ModalBody> : null}
        <ModalFooter>
          <Button variant="flat" onPress={onCancel} autoFocus>
            {cancelLabel}
          </Button>
          <Button color={tone} isLoading={isBusy} isDisabled={isBusy} onPress={onConfirm}>
            {confirmLabel}
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
